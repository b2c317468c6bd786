// A drive folder made on first start gets the demo files the install ships,
// so that a program started from the menu shows something at once.
#pragma once

namespace forms {

// Makes the default folder of drive `letter`, when it is missing, with the
// installed demo in it. Without a demo nothing is made, so that no folder
// the program made is ever left empty; a folder that was there already is
// never touched. The missing file is reported when the program reads it.
void makeDriveFolderWithDemo(char letter);

}  // namespace forms
