// Text as a one-line message shows it.
#pragma once

#include <string>
#include <string_view>

namespace forms {

// Control characters (a newline in a folder's name) become \n, \t or \xNN,
// and a backslash stays as it is.
std::string printable(std::string_view text);

}  // namespace forms
