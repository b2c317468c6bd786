#include "core/translation.h"

#include <cerrno>
#include <cstring>

namespace forms {

namespace {
TextLookup lookUp = nullptr;
}  // namespace

void setTextLookup(TextLookup lookup) { lookUp = lookup; }

std::string detail::filledIn(const char* text, const std::vector<std::string>& arguments)
{
    const std::string pattern = lookUp ? lookUp(text) : std::string(text);
    std::string filled;
    filled.reserve(pattern.size());
    // One pass: an argument that holds "%2" is not filled in again.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        const std::size_t number = std::size_t(next - '0');
        if (pattern[i] == '%' && next >= '1' && next <= '9' && number <= arguments.size()) {
            filled += arguments[number - 1];
            ++i;
        } else {
            filled += pattern[i];
        }
    }
    return filled;
}

// The system's reason in the user's language. strerror would follow the C
// locale, which the program never sets, and a machine need not have the
// system's Russian messages; these are the reasons opening, reading and
// copying a file give.
std::string systemReason(int error)
{
    switch (error) {
    case ELOOP: return translatedText(QT_TRANSLATE_NOOP("forms", "Too many levels of symbolic links"));
    case ENAMETOOLONG: return translatedText(QT_TRANSLATE_NOOP("forms", "File name too long"));
    case EMFILE: return translatedText(QT_TRANSLATE_NOOP("forms", "Too many open files"));
    case ENFILE: return translatedText(QT_TRANSLATE_NOOP("forms", "Too many open files in system"));
    case EIO: return translatedText(QT_TRANSLATE_NOOP("forms", "Input/output error"));
    case ENOMEM: return translatedText(QT_TRANSLATE_NOOP("forms", "Cannot allocate memory"));
    case EOVERFLOW: return translatedText(QT_TRANSLATE_NOOP("forms", "Value too large for defined data type"));
    case EPERM: return translatedText(QT_TRANSLATE_NOOP("forms", "Operation not permitted"));
    case ENODEV: return translatedText(QT_TRANSLATE_NOOP("forms", "No such device"));
    case EAGAIN: return translatedText(QT_TRANSLATE_NOOP("forms", "Resource temporarily unavailable"));
    case EACCES: return translatedText(QT_TRANSLATE_NOOP("forms", "Permission denied"));
    case ENOSPC: return translatedText(QT_TRANSLATE_NOOP("forms", "No space left on device"));
    case EDQUOT: return translatedText(QT_TRANSLATE_NOOP("forms", "Disk quota exceeded"));
    case EFBIG: return translatedText(QT_TRANSLATE_NOOP("forms", "File too large"));
    case EROFS: return translatedText(QT_TRANSLATE_NOOP("forms", "Read-only file system"));
    }
    return std::strerror(error);
}

}  // namespace forms
