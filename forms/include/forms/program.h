// What a program tells the runtime about itself: its name, what it does and
// the files it reads. The runtime answers --help and --version from it, gives
// the window its icon and desktop identity, and tells the user in the error
// box what a missing file is for.
#pragma once

#include <string_view>
#include <vector>

namespace forms {

enum class FileUse { Backdrop, Subject, Grid };

struct ProgramFile {
    std::string_view path;  // as the program opens it: "x:\b.bmp"
    FileUse use;
};

struct Program {
    std::string_view name;     // the command, its desktop entry and its icon
    std::string_view summary;  // one sentence, in English; the runtime translates it
    std::vector<ProgramFile> files;
    // What its design draws that a user may not expect, a sentence each with
    // its reason, in English; --help prints them translated.
    std::vector<std::string_view> drawn;
};

}  // namespace forms
