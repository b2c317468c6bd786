/*
 * Makes picture bytes whose headers claim other sizes than the picture that was encoded. For HEIF,
 * encodedWith runs a real encoder and the functions after it each take a copy of such bytes, find
 * the boxes by name and overwrite fields in place. No edit changes the length of the file, so the
 * offsets stored in it stay true and edits can be chained. An edit that finds nothing to change
 * returns the bytes as they came. The JPEG XL header is instead built bit by bit, without an
 * encoder.
 */
#include "forged_pictures.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace support {

namespace {

std::uint32_t get32(const std::string& s, std::size_t at)
{
    // Each char goes through uint8_t first: where char is signed, a byte such as 0xff would
    // otherwise widen to all ones and spoil the higher bytes.
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16
           | std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

// Big-endian, up to 8 bytes. Zero bytes give 0, which extents() relies on for fields whose
// declared size is 0.
std::uint64_t getN(const std::string& s, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | std::uint8_t(s[at + i]);
    return v;
}

// Big-endian, filled from the last byte back; bits of v beyond the field are dropped, so 0x12345
// in 2 bytes becomes 23 45.
void putN(std::string& s, std::size_t at, int bytes, std::uint64_t v)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        s[at + i] = char(v & 0xff);
}

// Where each box of type `type` starts (its size field), found by its name:
// in the files heif-enc writes the names of the meta boxes come up nowhere else
// before the coded data.
std::vector<std::size_t> boxesNamed(const std::string& file, const char* type)
{
    std::vector<std::size_t> at;
    const std::size_t meta = file.find("meta");
    const std::size_t end = file.find("mdat");
    // A box's name follows its 4-byte size, hence p - 4. Without a "meta" the search starts at
    // npos and finds nothing.
    for (std::size_t p = file.find(type, meta); p != std::string::npos && p < end; p = file.find(type, p + 4))
        at.push_back(p - 4);
    return at;
}

// Keeps the places of the offset and length fields, not their values, so that a caller can
// overwrite them. The data starts at base plus the stored offset, counted as method says.
struct Extent {
    std::uint32_t item;
    int method;  // 0: at a file offset, 1: in the idat box
    std::size_t offsetAt, lengthAt;  // where their fields lie in the file
    int offsetSize, lengthSize;
    std::uint64_t base;
};

// The extents an iloc box lists.
std::vector<Extent> extents(const std::string& file)
{
    std::vector<Extent> all;
    for (std::size_t box : boxesNamed(file, "iloc")) {
        std::size_t p = box + 8;
        const int version = std::uint8_t(file[p]);
        p += 4;
        // Two sizes share a byte: 0x44 means 4-byte offsets and 4-byte lengths. Version 0 has no
        // index size.
        const int offsetSize = std::uint8_t(file[p]) >> 4, lengthSize = std::uint8_t(file[p]) & 15;
        const int baseSize = std::uint8_t(file[p + 1]) >> 4, indexSize = version ? std::uint8_t(file[p + 1]) & 15 : 0;
        p += 2;
        const int idSize = version < 2 ? 2 : 4;
        const std::uint64_t count = getN(file, p, idSize);
        p += idSize;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto item = std::uint32_t(getN(file, p, idSize));
            const int method = version ? int(getN(file, p + idSize, 2) & 15) : 0;
            // Past the item's id, the method field that version 0 lacks, and the 2-byte data
            // reference index.
            p += idSize + (version ? 2 : 0) + 2;
            const std::uint64_t base = getN(file, p, baseSize);
            p += baseSize;
            const std::uint64_t extentCount = getN(file, p, 2);
            p += 2;
            for (std::uint64_t e = 0; e < extentCount; ++e) {
                p += indexSize;
                all.push_back({item, method, p, p + offsetSize, offsetSize, lengthSize, base});
                p += offsetSize + lengthSize;
            }
        }
    }
    return all;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

std::string encodedWith(const QImage& image, const std::string& encoder)
{
    QTemporaryDir dir;
    const std::string png = dir.path().toStdString() + "/in.png";
    // Only a command that begins with cjxl counts as JPEG XL; one given with its folder would get
    // the HEIF arguments. Options may follow the name, as the shell splits the words.
    const bool jxl = encoder.rfind("cjxl", 0) == 0;
    const std::string out = dir.path().toStdString() + (jxl ? "/out.jxl" : "/out.heif");
    if (!image.save(QString::fromStdString(png)))
        return {};
    const std::string command = jxl ? encoder + " " + png + " " + out : encoder + " -o " + out + " " + png;
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        return {};
    return readAll(out);
}

std::string withIspe(std::string heif, std::uint32_t width, std::uint32_t height)
{
    for (std::size_t box : boxesNamed(heif, "ispe")) {
        // Size, name, and version with flags take 4 bytes each, so the width is at 12 and the
        // height at 16.
        putN(heif, box + 12, 4, width);
        putN(heif, box + 16, 4, height);
    }
    return heif;
}

std::string withForgedItemSizes(std::string heif)
{
    for (const Extent& e : extents(heif))
        if (e.lengthSize)
            putN(heif, e.lengthAt, e.lengthSize, (std::uint64_t(1) << (8 * e.lengthSize)) - 16);
    return heif;
}

std::string withGridOfTiles(std::string heif, std::uint32_t width, std::uint32_t height)
{
    for (std::size_t box : boxesNamed(heif, "infe")) {
        const int version = std::uint8_t(heif[box + 8]);
        // The item's type follows its id, 4 bytes from version 3 on and 2 before, and a 2-byte
        // protection index.
        const std::size_t typeAt = box + 12 + (version >= 3 ? 4 : 2) + 2;
        if (heif.compare(typeAt, 4, "hvc1") != 0 && heif.compare(typeAt, 4, "av01") != 0)
            continue;
        const std::uint32_t item = version >= 3 ? get32(heif, box + 12) : std::uint32_t(getN(heif, box + 12, 2));
        heif.replace(typeAt, 4, "grid");
        for (const Extent& e : extents(heif))
            if (e.item == item) {
                // Version 0, 32-bit sides, 256 rows and 256 columns.
                const std::size_t data = e.base + getN(heif, e.offsetAt, e.offsetSize);
                // The explicit length keeps the leading zero byte, which would otherwise end the
                // literal. Rows and columns are stored less one, so 0xff is 256. These 12 bytes
                // replace the start of the item's coded data.
                heif.replace(data, 4, std::string("\0\1\xff\xff", 4));
                putN(heif, data + 4, 4, width);
                putN(heif, data + 8, 4, height);
                break;
            }
        break;
    }
    return heif;
}

std::string withGridCanvas(std::string heif, std::uint32_t width, std::uint32_t height)
{
    for (std::size_t box : boxesNamed(heif, "infe")) {
        const int version = std::uint8_t(heif[box + 8]);
        const std::size_t typeAt = box + 12 + (version >= 3 ? 4 : 2) + 2;
        if (heif.compare(typeAt, 4, "grid") != 0)
            continue;
        const std::uint32_t item = version >= 3 ? get32(heif, box + 12) : std::uint32_t(getN(heif, box + 12, 2));
        const std::vector<std::size_t> idat = boxesNamed(heif, "idat");
        for (const Extent& e : extents(heif)) {
            if (e.item != item || (e.method == 1 && idat.empty()))
                continue;
            // In the idat box offsets count from its content, 8 bytes after the box starts.
            const std::size_t data =
                e.base + getN(heif, e.offsetAt, e.offsetSize) + (e.method == 1 ? idat.front() + 8 : 0);
            // Its rows and columns kept; its sides in place, 16 or 32 bits as they are.
            const int side = (heif[data + 1] & 1) ? 4 : 2;
            // With 16-bit sides only the low half is kept: 70000 would be written as 4464.
            putN(heif, data + 4, side, width);
            putN(heif, data + 4 + side, side, height);
            return heif;
        }
    }
    return heif;
}

// Sides run from 1 to 2^30, since each is stored less one in 30 bits.
std::string jxlClaiming(std::uint32_t width, std::uint32_t height)
{
    // The size header's bits, lowest first: not small; each side as a
    // 30-bit number less one; no ratio. Then image metadata all defaults.
    std::vector<bool> bits;
    const auto put = [&](std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i)
            bits.push_back(value >> i & 1);
    };
    put(0, 1);
    put(3, 2);
    put(height - 1, 30);
    put(0, 3);
    put(3, 2);
    put(width - 1, 30);
    put(1, 1);
    std::string out("\xff\x0a", 2);
    // The 69 bits fill 9 bytes, the last padded with zeros.
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        unsigned byte = 0;
        for (std::size_t b = 0; b < 8 && i + b < bits.size(); ++b)
            byte |= unsigned(bits[i + b]) << b;
        out += char(byte);
    }
    return out + std::string(16, '\0');
}

}  // namespace support
