// The syntax of sequential text input items.
#include "forms/textinput.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "core/translation.h"
#include "forms/error.h"

namespace forms {

namespace {

bool isBlank(int ch) { return ch == ' ' || ch == '\t'; }
bool isLineBreak(int ch) { return ch == '\n' || ch == '\r'; }

// Strict check of the whole string, one sequence at a time; the empty string passes. A single bad
// sequence makes toUtf8 read all the bytes as Windows-1251.
bool isValidUtf8(const std::string& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra;
        std::uint32_t cp;
        if (lead < 0x80) { ++i; continue; }
        if ((lead & 0xe0) == 0xc0) { extra = 1; cp = lead & 0x1f; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; cp = lead & 0x0f; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; cp = lead & 0x07; }
        else return false;
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the string is refused before the loop below could read past it. A lone 0xD0 gives 0 + 1
        // >= 1.
        if (i + std::size_t(extra) >= bytes.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + std::size_t(k)]);
            if ((next & 0xc0) != 0x80)
                return false;
            cp = cp << 6 | (next & 0x3f);
        }
        // Overlong forms, surrogates and values past the last code point.
        static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // least is indexed by the number of continuation bytes: C0 80 decodes to 0 with extra 1,
        // below 0x80, and is refused.
        if (cp < least[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

// Writes one to three bytes, enough up to U+FFFF; what toUtf8 passes in stays below that. 0x0410
// becomes D0 90.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | cp >> 6);
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xe0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

// Windows-1251, 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::uint16_t cp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The choice is made for the whole string, not byte by byte: text that is valid UTF-8 is returned
// untouched, and anything else is taken as Windows-1251, where every byte has a mapping, so this
// cannot fail.
std::string toUtf8(const std::string& bytes)
{
    if (isValidUtf8(bytes))
        return bytes;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else if (b < 0xc0)
            appendUtf8(out, cp1251High[b - 0x80]);
        else
            appendUtf8(out, 0x0410 + (b - 0xc0));
    }
    return out;
}

// A number item gives a 16-bit integer when it is a whole number that fits,
// otherwise a double; anything that is not a decimal number is text.
Variant classify(const std::string& token)
{
    std::string_view text = token;
    bool negative = false;
    std::string_view digits = text;
    // The sign is taken off by hand because from_chars does not accept a leading plus.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // from_chars would also accept "inf", "nan" and a second minus sign; asking for a digit or a
    // point first keeps those as text. An empty token becomes empty text here.
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '.'))
        return toUtf8(token);

    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                           std::chars_format::general);
    // The number must use up the whole token: "12abc" stops at the a and stays text, as does
    // "1e999", which no double can hold.
    if (ec == std::errc::result_out_of_range || end != digits.data() + digits.size()
        || ec != std::errc())
        return toUtf8(token);
    if (negative)
        value = -value;

    // Whole is judged by the spelling, not the value: "5" becomes an integer, "5.0" and "1e2" stay
    // doubles. The sign is already applied, so "-32768" still fits while "32768" becomes a double.
    const bool whole = digits.find_first_not_of("0123456789") == std::string_view::npos;
    if (whole && value >= std::numeric_limits<std::int16_t>::min()
        && value <= std::numeric_limits<std::int16_t>::max())
        return static_cast<std::int16_t>(value);
    return value;
}

}  // namespace

ItemReader::ItemReader(std::istream& in) : in_(in) {}

int ItemReader::peek() { return in_.peek(); }
// Counts each byte over the life of the reader, not per item, and checks the total before taking
// the byte. Reads must go through here for that bound to hold.
int ItemReader::get()
{
    if (++read_ > maxTotalBytes)
        raise(ErrorCode::ItemTooLong,
              translatedText(QT_TRANSLATE_NOOP("forms", "the items up to item %1 take more than 64 MiB"), itemNumber_));
    return in_.get();
}

std::optional<Variant> ItemReader::next()
{
    if (atStart_) {
        atStart_ = false;
        // A UTF-8 byte-order mark is not part of the first item.
        if (peek() == 0xef) {
            const std::string bom = "\xef\xbb\xbf";
            std::string seen;
            // Looks before it takes, so the first byte that does not match stays in the stream. At
            // most two bytes then need putting back, last one first, so that they are read again
            // in their old order.
            while (seen.size() < 3 && peek() == static_cast<unsigned char>(bom[seen.size()]))
                seen += char(get());
            if (seen != bom)
                for (auto it = seen.rbegin(); it != seen.rend(); ++it)
                    in_.putback(*it);
        }
    }

    // Raised before anything is read, so the errors below name the item being read.
    ++itemNumber_;
    // Blank lines never make an item. They have a bound of their own, since length below starts
    // only after them.
    for (std::size_t skipped = 0; isBlank(peek()) || isLineBreak(peek()); ++skipped) {
        if (skipped == maxItemBytes)
            raise(ErrorCode::ItemTooLong,
                  translatedText(QT_TRANSLATE_NOOP("forms", "more than 1 MiB of blank lines or padding before item %1"),
                                 itemNumber_));
        get();
    }
    // Reached also when only padding was left, so blank lines at the end of a file give no extra
    // item.
    if (peek() == std::char_traits<char>::eof())
        return std::nullopt;
    std::size_t length = 0;  // of the item, separator and what it skips included
    const auto take = [this, &length] {
        if (++length > maxItemBytes)
            raise(ErrorCode::ItemTooLong,
                  translatedText(QT_TRANSLATE_NOOP("forms", "item %1 is longer than 1 MiB"), itemNumber_));
        return get();
    };

    // A separator with nothing before it is an Empty item: "1,,2" gives 1, Empty, 2. A comma that
    // ends a line adds none, since the next call skips the line break first.
    if (peek() == ',') {
        get();
        return Variant{Empty{}};
    }

    // Consumes what remains of the item up to and including its separator.
    // CR, LF and CRLF each end a line: older editors write a bare CR.
    auto finishItem = [this, &take] {
        // The end of the file ends an item too, so the last line needs no line break.
        for (int ch = peek(); ch != std::char_traits<char>::eof(); ch = peek()) {
            take();
            if (ch == '\r' && peek() == '\n')
                get();
            if (ch == ',' || isLineBreak(ch))
                return;
        }
    };

    // Commas and blanks inside the quotes are kept, and the result is not classified: "12" in
    // quotes stays text. A line break ends the text even without a closing quote. Whatever stands
    // between the closing quote and the separator is dropped by finishItem.
    if (peek() == '"') {
        get();
        std::string text;
        for (int ch = peek(); ch != std::char_traits<char>::eof() && ch != '"' && !isLineBreak(ch);
             ch = peek())
            text += char(take());
        if (peek() == '"')
            get();
        finishItem();
        return Variant{toUtf8(text)};
    }

    std::string token;
    for (int ch = peek(); ch != std::char_traits<char>::eof() && ch != ',' && !isLineBreak(ch);
         ch = peek())
        token += char(take());
    // Only the end needs trimming, as leading blanks were skipped above. Blanks inside stay, so "1
    // 2" is text.
    while (!token.empty() && isBlank(static_cast<unsigned char>(token.back())))
        token.pop_back();
    finishItem();
    return classify(token);
}

}  // namespace forms
