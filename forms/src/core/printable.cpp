/*
 * Escapes control bytes one at a time, so that 0x1b becomes \x1b, and copies the rest unchanged.
 */
#include "core/printable.h"

namespace forms {

std::string printable(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, because where char is signed the bytes of a UTF-8 letter would be negative and
        // pass for control characters.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\0')
            shown += "\\0";
        else if (ch == '\n')
            shown += "\\n";
        else if (ch == '\t')
            shown += "\\t";
        else if (byte < 0x20 || byte == 0x7f)
            shown += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
        else
            shown += ch;
    }
    return shown;
}

}  // namespace forms
