// A drive folder made on first start gets the demo files the install ships,
// so that a program started from the menu shows something at once.
#pragma once

#include <filesystem>

namespace forms {

// Makes the default folder of drive `letter`, when it is missing, with the
// installed demo in it, whole or not at all: the demo is copied into a new
// folder beside it, which is then renamed into place, so that a start cut
// short (a full disk, a file size limit, a kill) leaves no half-filled
// folder that every later start would fail on. Without a demo nothing is
// made, so that no folder the program made is ever left empty; a folder
// that was there already is never touched. A copy that fails is the
// runtime error, naming the folder and the reason.
void makeDriveFolderWithDemo(char letter);
// The same with the demo taken from `demo`.
void makeDriveFolderWith(char letter, const std::filesystem::path& demo);

}  // namespace forms
