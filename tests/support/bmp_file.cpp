/*
 * Encodes BMP images byte by byte into a std::string. bmpFile and rle8File build their pixel bytes
 * first, because bmpHeader needs the finished size, and then put the header and palette in front.
 * put16 and put32 append numbers low byte first, so the order of the calls in bmpHeader is the
 * layout of the header itself.
 */
#include "bmp_file.h"

#include <algorithm>

namespace support {

namespace {

void put16(std::string& out, std::uint32_t v)
{
    out += char(v & 0xff);
    out += char(v >> 8 & 0xff);
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

std::string bmpHeader(const BmpClaims& c)
{
    // The headers take 54 bytes and each palette entry four, so 256 entries end at 1078. A smaller
    // dataOffset is raised to that, which keeps the pixel data from starting inside the palette.
    const std::uint32_t paletteEnd = 14 + 40 + c.paletteSize * 4;
    const std::uint32_t offset = std::max(c.dataOffset, paletteEnd);
    std::string out = "BM";
    put32(out, offset + c.dataSize);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, std::uint32_t(c.width));
    put32(out, std::uint32_t(c.height));
    put16(out, 1);
    put16(out, std::uint32_t(c.bitCount));
    put32(out, c.compression);
    put32(out, c.dataSize);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, c.paletteSize);
    put32(out, 0);
    for (std::uint32_t i = 0; i < c.paletteSize; ++i) {
        // Spreads the greys evenly from 0 to 255: 16 entries step by 17. A single entry is set
        // apart because the divisor would be zero.
        const char grey = char(c.paletteSize == 1 ? 0 : i * 255 / (c.paletteSize - 1));
        out += {grey, grey, grey, '\0'};
    }
    out.resize(offset, '\0');
    return out;
}

std::string bmpFile(int width, int height, int bitCount, bool topDown, std::uint32_t (*pixels)(int x, int y))
{
    // Rows are padded to whole groups of four bytes: 5 pixels at 24 bits are 120 bits, which round
    // up to 16 bytes.
    const int rowBytes = (width * bitCount + 31) / 32 * 4;
    std::string data;
    for (int row = 0; row < height; ++row) {
        const int y = topDown ? row : height - 1 - row;
        std::string line(std::size_t(rowBytes), '\0');
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixels(x, y);
            switch (bitCount) {
            // The leftmost pixel takes the highest bit, so x = 9 lands in byte 1, bit 6.
            case 1: line[std::size_t(x / 8)] |= char((v & 1) << (7 - x % 8)); break;
            case 4: line[std::size_t(x / 2)] |= char((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: line[std::size_t(x)] = char(v); break;
            case 16: {  // 5-5-5
                // Keeps the top five bits of each colour channel: 0xFF0000 becomes 0x7C00.
                const std::uint32_t p = (v >> 19 & 31) << 10 | (v >> 11 & 31) << 5 | (v >> 3 & 31);
                line[std::size_t(2 * x)] = char(p & 0xff);
                line[std::size_t(2 * x + 1)] = char(p >> 8);
                break;
            }
            case 24:
            case 32: {
                const std::size_t at = std::size_t(x * bitCount / 8);
                line[at] = char(v & 0xff);
                line[at + 1] = char(v >> 8 & 0xff);
                line[at + 2] = char(v >> 16 & 0xff);
                if (bitCount == 32)
                    line[at + 3] = char(0xff);
                break;
            }
            }
        }
        data += line;
    }
    const std::uint32_t palette = bitCount <= 8 ? 1u << bitCount : 0;
    return bmpHeader({.width = width,
                      .height = topDown ? -height : height,
                      .bitCount = bitCount,
                      .paletteSize = palette,
                      .dataSize = std::uint32_t(data.size())})
           + data;
}

std::string rle8File(int width, int height, std::uint8_t (*rowIndex)(int y))
{
    std::string data;
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        int left = width;
        while (left > 0) {
            // A run's length is stored in one byte, so a row 600 wide becomes runs of 255, 255 and
            // 90.
            const int run = std::min(left, 255);
            data += char(run);
            data += char(rowIndex(y));
            left -= run;
        }
        data += '\0';
        data += row == height - 1 ? '\1' : '\0';  // end of line, end of picture
    }
    return bmpHeader({.width = width,
                      .height = height,
                      .bitCount = 8,
                      .compression = 1,
                      .paletteSize = 256,
                      .dataSize = std::uint32_t(data.size())})
           + data;
}

}  // namespace support
