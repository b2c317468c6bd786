// The runtime's messages in the user's language, without Qt: Russian when
// the locale asks for it (LANG, LC_MESSAGES, LC_ALL, LANGUAGE), English
// otherwise. The lookup itself is Qt's (files/translator.h), set from there.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

#include "core/translatable.h"

namespace forms {

// How a text marked with QT_TRANSLATE_NOOP("forms", ...) reads in the user's
// language; until one is set, texts stay as they are.
using TextLookup = std::string (*)(const char* text);
void setTextLookup(TextLookup lookup);

namespace detail {
inline std::string argumentText(std::string_view text) { return std::string(text); }
inline std::string argumentText(char ch) { return std::string(1, ch); }
template <std::integral T>
std::string argumentText(T number) { return std::to_string(number); }
std::string filledIn(const char* text, const std::vector<std::string>& arguments);
}  // namespace detail

// `text` translated, with %1, %2, ... replaced by `arguments` (text or
// numbers). Text goes in as its bytes: a host path need not be UTF-8, and
// would not survive a trip through QString.
template <typename... Arguments>
std::string translatedText(const char* text, const Arguments&... arguments)
{
    return detail::filledIn(text, {detail::argumentText(arguments)...});
}

// The system's reason for error number `error` (errno), in the user's
// language.
std::string systemReason(int error);

}  // namespace forms
