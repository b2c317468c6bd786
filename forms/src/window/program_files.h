// What a program's files are for, in the words the user reads, and what the
// error box adds so that the user can act on a missing or broken file.
#pragma once

#include <QString>

#include <string>

#include "forms/program.h"

namespace forms {

// "the backdrop picture", in the user's language.
QString fileUseText(FileUse use);

// The program file that an error's subject names, if it is one of the
// program's own ("x:\b.bmp (/home/...)" names x:\b.bmp).
const ProgramFile* fileNamedIn(const Program& program, const std::string& subject);

class RuntimeError;
// For an error about one of the running program's files (programState().program): what the file is
// for and the host folder where it belongs. Empty for any other error.
QString adviceFor(const RuntimeError& error);

}  // namespace forms
