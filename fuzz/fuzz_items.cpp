// Grid text on arbitrary bytes: the item syntax on its own, then the file
// as glimpse reads it (Open, 1600 items, Close). Every item must come out as
// a value, every text as valid UTF-8, and the only failures are reading past
// the end and an item (or padding before one) past the bound.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "forms/error.h"
#include "forms/textinput.h"
#include "scratch.h"

using namespace forms;

namespace {

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead < 0x80 ? 0 : lead >= 0xc2 && lead < 0xe0 ? 1 : lead >= 0xe0 && lead < 0xf0 ? 2
                        : lead >= 0xf0 && lead < 0xf5 ? 3 : -1;
        if (extra < 0 || i + std::size_t(extra) >= text.size())
            return false;
        std::uint32_t cp = extra == 0 ? lead : lead & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xc0) != 0x80)
                return false;
            cp = cp << 6 | (next & 0x3f);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff)))
            || (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)))
            return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

void requireUtf8(const Variant& item)
{
    if (const auto* text = std::get_if<std::string>(&item); text && !isUtf8(*text))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchDrive();  // drive x:
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each item takes at least one byte, so the count is bounded by the size.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ItemReader reader(in);
    std::size_t items = 0;
    try {
        while (const std::optional<Variant> item = reader.next()) {
            requireUtf8(*item);
            if (++items > size)
                std::abort();
        }
    } catch (const RuntimeError& e) {
        if (e.code() != ErrorCode::ItemTooLong || size <= ItemReader::maxItemBytes)
            std::abort();  // past max_len only
    }

    // The bounds, which no input of max_len reaches: the input repeated past
    // them (for a sixteenth of the inputs, as it costs a mebibyte of reading)
    // either reads or fails with ItemTooLong.
    if (size && data[0] % 16 == 0) {
        std::string repeated;
        while (repeated.size() <= ItemReader::maxItemBytes + 1)
            repeated.append(reinterpret_cast<const char*>(data), size);
        std::istringstream longIn(repeated);
        ItemReader longReader(longIn);
        try {
            while (longReader.next()) {
            }
        } catch (const RuntimeError& e) {
            if (e.code() != ErrorCode::ItemTooLong)
                std::abort();
        }
    }

    fuzz::writeFile("grid.pic", data, size);
    try {
        Open("x:\\GRID.PIC", 1);
        Variant item;
        for (int k = 0; k < 1600; ++k) {
            Input(1, item);
            requireUtf8(item);
        }
    } catch (const RuntimeError& e) {
        if (e.code() != ErrorCode::InputPastEndOfFile
            && (e.code() != ErrorCode::ItemTooLong || size <= ItemReader::maxItemBytes))
            std::abort();
    }
    Close(1);
    return 0;
}
