// A drive folder made on first start gets the demo files the install ships,
// so that a program started from the menu shows something at once.
#pragma once

namespace forms {

// Copies the installed demo of drive `letter` into its folder, which the
// caller has just made (a folder that was there already is never touched).
// Without an installed demo, or when copying fails, the folder stays as it
// is: the missing file is reported when the program reads it.
void fillNewDriveFolder(char letter);

}  // namespace forms
