// Sequential text input: a file opened for input under a file number and
// read item by item into variant values.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string_view>

#include "forms/values.h"

namespace forms {

// Opens `path` (a program path, see drive.h) for input as `fileNumber`.
void Open(std::string_view path, int fileNumber);
// Reads the next item; reading past the end is the runtime error.
void Input(int fileNumber, Variant& item);
void Close(int fileNumber);

// The item syntax, apart from files so that it can be tested on bytes.
// Items are separated by commas or line breaks (CR, LF or CRLF); blanks before an
// item and blank lines are skipped; two commas with nothing between give an
// empty item. A double-quoted item is text and may hold commas. Any other
// item that reads as a decimal number is a number: a whole number that fits
// 16 bits gives a 16-bit integer, any other number a double. The rest is
// text, with trailing blanks removed. Text is UTF-8 (a leading byte-order
// mark is skipped); an item that is not valid UTF-8 is read as Windows-1251.
// An item longer than maxItemBytes, or as many blanks and line breaks before
// one, is the runtime error "item too long": no real file holds one, and a
// file of nothing else would take minutes and gigabytes to read through.
// So is reading more than maxTotalBytes in all, however the items divide it.
class ItemReader {
public:
    explicit ItemReader(std::istream& in);
    // The next item, or nothing at the end of the input.
    std::optional<Variant> next();

    static constexpr std::size_t maxItemBytes = 1 << 20;
    static constexpr std::size_t maxTotalBytes = 64 << 20;

private:
    int peek();
    int get();
    std::istream& in_;
    bool atStart_ = true;
    int itemNumber_ = 0;  // of the item being read, from 1
    std::size_t read_ = 0;  // bytes read so far
};

}  // namespace forms
