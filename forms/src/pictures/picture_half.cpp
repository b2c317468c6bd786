#include "pictures/picture_half.h"

#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "core/byte_order.h"
#include "forms/error.h"
#include "pictures/average_rows.h"
#include "pictures/buffered_file.h"
#include "pictures/huge_page_image.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/png_unfilter.h"

namespace forms {

namespace {

// The same from two rows of 24-bit pixels, blue-green-red (a BMP's) or
// red-green-blue (a PNG's), each read as a 32-bit word whose top byte (the
// next pixel's) is masked off: the rows need 1 byte readable past their end.
template <bool redFirst = false>
void averageRows24(const unsigned char* row0, const unsigned char* row1, std::uint32_t* out, int width,
                   int next)
{
    const auto word = [](const unsigned char* p) {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const auto lo = [](std::uint32_t p) { return p & 0x00ff00ffu; };
    const auto mid = [](std::uint32_t p) { return (p >> 8) & 0xffu; };
    for (int x = 0; x < width; ++x) {
        const std::uint32_t a = word(row0 + 6 * x), b = word(row0 + 6 * x + next);
        const std::uint32_t c = word(row1 + 6 * x), d = word(row1 + 6 * x + next);
        std::uint32_t l = (lo(a) + lo(b) + lo(c) + lo(d) + 0x00020002u) >> 2 & 0x00ff00ffu;
        if constexpr (redFirst)
            l = l >> 16 | (l & 0xffu) << 16;
        const std::uint32_t g = mid(a) + mid(b) + mid(c) + mid(d) + 2u;
        out[x] = 0xff000000u | l | (g >> 2) << 8;
    }
}

QSize halfOf(QSize size) { return QSize(std::max(1, size.width() / 2), std::max(1, size.height() / 2)); }

// The pixel rows a header promised and the file no longer holds: it was
// cut short while it was read (its size was checked before). Qt's decoder
// would stop quietly and show what it never read, so this is the error.
[[noreturn]] void rowsCutShort(int fd, const BmpHeader& bmp, std::size_t rowBytes, const std::string& description)
{
    struct stat info {};
    ::fstat(fd, &info);
    raise(ErrorCode::NotAPicture,
          description + ": "
              + endsBeforePixels(info.st_size, std::uint64_t(bmp.dataOffset) + rowBytes * std::uint64_t(bmp.height)));
}

}  // namespace

bool hasPlainRows(const BmpHeader& bmp)
{
    return bmp.infoSize == 40 && bmp.planes == 1 && bmp.compression == 0
           && (bmp.bitCount == 24 || bmp.bitCount == 32) && bmp.dataOffset >= 54;
}

QImage readBmpWhole(int fd, const BmpHeader& bmp, const std::string& description, QSize corner)
{
    if (!hasPlainRows(bmp))
        return {};
    const int height = int(bmp.height);
    const QSize kept = corner.isValid() ? corner.boundedTo(QSize(int(bmp.width), height))
                                        : QSize(int(bmp.width), height);
    const int width = kept.width();
    QImage image = requirePixels(newImage(kept, QImage::Format_RGB32), kept, description);
    const std::size_t rowBytes = (std::size_t(bmp.width) * bmp.bitCount + 31) / 32 * 4;
    // Small enough for the allocator to hand the same memory to the next
    // picture: fresh memory costs a page fault for every 4 KiB.
    const int rowsPerChunk = int(std::max<std::size_t>(1, (std::size_t(1) << 16) / rowBytes));
    std::vector<unsigned char> chunk(std::size_t(rowsPerChunk) * rowBytes);
    const int step = bmp.bitCount / 8;
    // The file's rows from the first the corner needs: a bottom-up file
    // stores the picture's top rows last.
    const int first = bmp.topDown ? 0 : height - kept.height();
    std::uint64_t offset = bmp.dataOffset + std::uint64_t(first) * rowBytes;
    for (int row = first; row < first + kept.height(); row += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, first + kept.height() - row);
        if (readAt(fd, chunk.data(), std::size_t(rows) * rowBytes, offset) != std::size_t(rows) * rowBytes)
            rowsCutShort(fd, bmp, rowBytes, description);
        offset += std::size_t(rows) * rowBytes;
        for (int k = 0; k < rows; ++k) {
            const unsigned char* in = chunk.data() + std::size_t(k) * rowBytes;
            auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(bmp.topDown ? row + k : height - 1 - (row + k)));
            int x = 0;
            if (step == 3) {
                // Four pixels from three little-endian words at a time.
                for (; x + 4 <= width; x += 4, in += 12) {
                    std::uint32_t w[3];
                    std::memcpy(w, in, sizeof w);
                    out[x] = 0xff000000u | w[0];
                    out[x + 1] = 0xff000000u | w[0] >> 24 | w[1] << 8;
                    out[x + 2] = 0xff000000u | w[1] >> 16 | w[2] << 16;
                    out[x + 3] = 0xff000000u | w[2] >> 8;
                }
            }
            for (; x < width; ++x, in += step)
                out[x] = 0xff000000u | std::uint32_t(in[2]) << 16 | std::uint32_t(in[1]) << 8 | in[0];
        }
    }
    return image;
}

QImage readBmpHalf(int fd, const BmpHeader& bmp, const std::string& description)
{
    if (!hasPlainRows(bmp))
        return {};
    const int width = int(bmp.width), height = int(bmp.height);
    const QSize half = halfOf(QSize(width, height));
    QImage image = requirePixels(newImage(half, QImage::Format_RGB32), half, description);

    const std::size_t rowBytes = (std::size_t(width) * bmp.bitCount + 31) / 32 * 4;
    // The file's rows come in pairs from its start; a bottom-up picture of
    // an odd height stores first the bottom row, which the half leaves out
    // as it leaves out the last column.
    const int skipped = bmp.topDown || height == 1 ? 0 : height % 2;
    const int pairsPerChunk = int(std::max<std::size_t>(1, (std::size_t(1) << 18) / (2 * rowBytes)));
    std::vector<unsigned char> chunk(std::size_t(pairsPerChunk) * 2 * rowBytes + 1);
    const int next = width == 1 ? 0 : bmp.bitCount / 8;
    std::uint64_t offset = bmp.dataOffset + std::uint64_t(skipped) * rowBytes;
    for (int pair = 0; pair < half.height(); pair += pairsPerChunk) {
        const int pairs = std::min(pairsPerChunk, half.height() - pair);
        // A picture one row high pairs its row with itself.
        const std::size_t rows = height == 1 ? 1 : std::size_t(2 * pairs);
        if (readAt(fd, chunk.data(), rows * rowBytes, offset) != rows * rowBytes)
            rowsCutShort(fd, bmp, rowBytes, description);
        offset += rows * rowBytes;
        for (int k = 0; k < pairs; ++k) {
            const unsigned char* row0 = chunk.data() + std::size_t(2 * k) * rowBytes;
            const unsigned char* row1 = height == 1 ? row0 : row0 + rowBytes;
            const int y = bmp.topDown ? pair + k : half.height() - 1 - (pair + k);
            auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            if (bmp.bitCount == 24)
                averageRows24(row0, row1, out, half.width(), next);
            else
                averageRows32(reinterpret_cast<const std::uint32_t*>(row0),
                              reinterpret_cast<const std::uint32_t*>(row1), out, half.width(), next / 4,
                              0xff000000u);
        }
    }
    return image;
}

namespace {

void putBigEndian32(unsigned char* p, std::uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

bool critical(const unsigned char* type) { return (type[0] & 0x20) == 0; }

// Whether the CRC of the chunk at `offset` holds.
bool crcHolds(BufferedFile& file, std::uint64_t offset, std::uint32_t length)
{
    unsigned char piece[4096];
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t at = offset + 4;
    for (std::uint64_t left = 4 + std::uint64_t(length); left > 0;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left, sizeof piece));
        if (file.read(piece, n, at) != n)
            return false;
        crc = crc32(crc, piece, uInt(n));
        at += n;
        left -= n;
    }
    return file.read(piece, 4, at) == 4 && bigEndian32(piece) == crc;
}

// The most libpng allocates for a chunk other than IDAT, as built.
constexpr std::uint32_t libpngChunkLimit = PNG_USER_CHUNK_MALLOC_MAX;

// What following a PNG's chunks found.
struct ChunkWalk {
    // The offset reached, or 0 where the chunks cannot be followed, a
    // critical chunk's CRC fails, or one comes out of its place (libpng
    // will say what it makes of them).
    std::uint64_t reached = 0;
    // Before the image data, nothing that changes what the rows mean
    // beyond IHDR: no tRNS, and no critical chunk but one PLTE.
    bool plain = true;
};

// From `offset` to the first IDAT chunk or, with `toEnd`, from past the
// image data to past IEND, where only ancillary chunks may come between.
ChunkWalk walkChunks(BufferedFile& file, std::uint64_t offset, bool toEnd)
{
    ChunkWalk walk;
    int palettes = 0;
    for (;;) {
        unsigned char chunk[8];
        if (file.read(chunk, sizeof chunk, offset) != sizeof chunk)
            return {};
        const unsigned char* type = chunk + 4;
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        // libpng refuses a type that is not four letters, and any chunk but
        // IDAT of more than it will allocate.
        const bool letters =
            std::all_of(type, type + 4, [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
        if (!letters || bigEndian32(chunk) > (is("IDAT") ? 0x7fffffffu : libpngChunkLimit))
            return {};
        if (is("IDAT") && !toEnd) {
            walk.reached = offset;
            return walk;
        }
        if (critical(type)) {
            if (!crcHolds(file, offset, bigEndian32(chunk)) || is("IEND") != toEnd)
                return {};
            if (!toEnd && !(is("IHDR") && offset == 8) && !(is("PLTE") && ++palettes == 1))
                walk.plain = false;
        } else if (is("tRNS")) {
            walk.plain = false;
        }
        offset += 12 + std::uint64_t(bigEndian32(chunk));
        if (is("IEND")) {
            walk.reached = offset;
            return walk;
        }
    }
}

// What IHDR says, and where the image data starts: at 0 for an interlaced
// PNG or one that cannot be followed, which libpng is better left to read
// all by itself.
struct PngStart {
    std::uint64_t imageData = 0;
    int width = 0, height = 0;
    // 3 or 4 for 8-bit RGB or RGBA whose rows mean no more than IHDR
    // says, which are unfiltered here; 0 for the rest, which libpng reads.
    int plainBytesPerPixel = 0;
};

PngStart findImageData(int fd)
{
    unsigned char head[8 + 8 + 13];
    if (readAt(fd, head, sizeof head, 0) != sizeof head || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0
        || std::memcmp(head + 12, "IHDR", 4) != 0 || bigEndian32(head + 8) != 13)
        return {};
    const unsigned char* ihdr = head + 16;
    const std::uint32_t width = bigEndian32(ihdr), height = bigEndian32(ihdr + 4);
    const int depth = ihdr[8], colour = ihdr[9], compression = ihdr[10], filter = ihdr[11], interlace = ihdr[12];
    if (interlace != 0)
        return {};
    BufferedFile file(fd);
    const ChunkWalk walk = walkChunks(file, 8, false);
    PngStart start{walk.reached};
    const bool fits = width >= 1 && width <= 0x7fffffffu && height >= 1 && height <= 0x7fffffffu;
    if (walk.plain && fits && depth == 8 && (colour == 2 || colour == 6) && compression == 0 && filter == 0) {
        start.width = int(width);
        start.height = int(height);
        start.plainBytesPerPixel = colour == 6 ? 4 : 3;
    }
    return start;
}

// The image data inflated ahead on a thread of its own, and handed on as
// it is, or to libpng again as IDAT chunks of stored (uncompressed)
// deflate blocks: zlib's inflate then runs beside the unfiltering instead
// of before it, each on a core. libpng is told to check neither CRCs of
// critical chunks nor the Adler-32: those of the file are checked here
// instead (the critical chunks before IDAT by findImageData), and the
// chunks made here carry no true CRC.
class InflateAhead {
public:
    enum class Form { Inflated, IdatChunks };
    // Throws when no thread can be started.
    InflateAhead(int fd, std::uint64_t idatStart, Form form)
        : file_(fd), offset_(idatStart), chunks_(form == Form::IdatChunks),
          // zlib inflates a tenth faster into larger pieces; a stored block
          // holds at most 65535 bytes.
          blockData_(chunks_ ? 65535 : 256 * 1024)
    {
        // All the memory is taken here: the thread allocates nothing.
        for (auto& block : blocks_) {
            block.bytes.resize(dataAt + blockData_ + 8);
            free_.push_back(&block);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~InflateAhead()
    {
        {
            const std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    InflateAhead(const InflateAhead&) = delete;
    InflateAhead& operator=(const InflateAhead&) = delete;

    enum class Next { Chunk, Done, Fault };
    // The next piece inflated, or chunk made, its bytes valid until the
    // next call; when they have all been taken, Done, and the file goes on
    // from resumeAt(). Done means every check has passed.
    Next next(const unsigned char*& bytes, std::size_t& size)
    {
        std::unique_lock lock(mutex_);
        if (taken_) {
            free_.push_back(taken_);
            taken_ = nullptr;
            changed_.notify_all();
        }
        changed_.wait(lock, [this] { return !full_.empty() || finished_ || faulty_; });
        if (faulty_)
            return Next::Fault;
        if (full_.empty())
            return Next::Done;
        taken_ = full_.front();
        full_.pop_front();
        bytes = taken_->bytes.data() + (chunks_ ? taken_->begin : dataAt);
        size = chunks_ ? taken_->end - taken_->begin : taken_->size;
        return Next::Chunk;
    }
    std::uint64_t resumeAt() const { return offset_; }

private:
    // A piece of the data inflated, at dataAt; where libpng takes it, framed
    // as one IDAT chunk holding one stored block: its length and type, the
    // zlib header in the first chunk, the block's header, the data, the
    // Adler-32 in the last, and a CRC of 0 (not checked).
    struct Block {
        std::vector<unsigned char> bytes;
        std::size_t begin = 0, end = 0;
        std::size_t size = 0;  // of the data inflated, at dataAt
    };
    static constexpr std::size_t dataAt = 8 + 2 + 5;

    Block* freeBlock()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty() || cancelled_; });
        if (cancelled_)
            return nullptr;
        Block* block = free_.front();
        free_.pop_front();
        return block;
    }

    // Queues the `size` bytes at dataAt, framed as a chunk where libpng
    // takes them.
    void send(Block* block, std::size_t size, bool last)
    {
        block->size = size;
        if (chunks_)
            frame(block, size, last);
        const std::lock_guard lock(mutex_);
        full_.push_back(block);
        changed_.notify_all();
    }

    void frame(Block* block, std::size_t size, bool last)
    {
        unsigned char* b = block->bytes.data();
        const std::size_t begin = first_ ? 0 : 2;
        if (first_) {
            // A 32 KiB window and no dictionary: 0x7801 is a multiple of 31.
            b[8] = 0x78;
            b[9] = 0x01;
            first_ = false;
        }
        b[10] = last ? 1 : 0;
        b[11] = (unsigned char)size;
        b[12] = (unsigned char)(size >> 8);
        b[13] = (unsigned char)~size;
        b[14] = (unsigned char)(~size >> 8);
        std::size_t end = dataAt + size;
        if (last) {
            putBigEndian32(b + end, adler_);
            end += 4;
        }
        putBigEndian32(b + begin, std::uint32_t(end - begin - 8));
        std::memcpy(b + begin + 4, "IDAT", 4);
        putBigEndian32(b + end, 0);
        block->begin = begin;
        block->end = end + 4;
    }

    void run()
    {
        bool whole = false;
        z_stream z{};
        if (inflateInit(&z) == Z_OK) {
            // zlib's Adler-32 takes a fifth of this thread's time;
            // libdeflate's is checked instead, several times as fast.
            inflateValidate(&z, 0);
            try {
                whole = inflateAll(z);
            } catch (...) {
            }
            inflateEnd(&z);
        }
        const std::lock_guard lock(mutex_);
        (whole ? finished_ : faulty_) = true;
        changed_.notify_all();
    }

    // Inflates the IDAT chunks from offset_, leaving it past the last.
    bool inflateAll(z_stream& z)
    {
        Block* block = freeBlock();
        std::size_t filled = 0;
        bool ended = false;
        std::uint32_t adler = 1, lastFour = 0;
        for (;;) {
            unsigned char head[8];
            if (!block || file_.read(head, sizeof head, offset_) != sizeof head)
                return false;
            if (std::memcmp(head + 4, "IDAT", 4) != 0)
                break;
            const std::uint32_t length = bigEndian32(head);
            if (length > 0x7fffffffu || (ended && length > 0))
                return false;
            uLong crc = crc32(0, head + 4, 4);
            std::uint64_t at = offset_ + 8;
            for (std::uint32_t left = length; left > 0;) {
                const std::size_t n = std::min<std::size_t>(left, in_.size());
                if (file_.read(in_.data(), n, at) != n)
                    return false;
                crc = crc32(crc, in_.data(), uInt(n));
                at += n;
                left -= std::uint32_t(n);
                z.next_in = in_.data();
                z.avail_in = uInt(n);
                do {
                    if (filled == blockData_) {
                        send(block, filled, false);
                        filled = 0;
                        if (!(block = freeBlock()))
                            return false;
                    }
                    unsigned char* const out = block->bytes.data() + dataAt + filled;
                    const unsigned char* const taken = z.next_in;
                    z.next_out = out;
                    z.avail_out = uInt(blockData_ - filled);
                    const int result = inflate(&z, Z_NO_FLUSH);
                    filled = blockData_ - z.avail_out;
                    adler = libdeflate_adler32(adler, out, std::size_t(z.next_out - out));
                    // The stream ends in its Adler-32: the last 4 bytes taken in.
                    for (const unsigned char* p = std::max<const unsigned char*>(taken, z.next_in - 4); p < z.next_in; ++p)
                        lastFour = lastFour << 8 | *p;
                    if (result == Z_STREAM_END) {
                        ended = true;
                        break;
                    }
                    if (result == Z_BUF_ERROR && z.avail_in == 0)
                        break;  // all taken in, nothing more to give out
                    if (result != Z_OK)
                        return false;
                } while (z.avail_in > 0 || z.avail_out == 0);
                // Data past the stream's end is a fault.
                if (ended && (z.avail_in > 0 || left > 0))
                    return false;
            }
            unsigned char stored[4];
            if (file_.read(stored, sizeof stored, at) != sizeof stored || bigEndian32(stored) != crc)
                return false;
            offset_ = at + 4;
        }
        // libpng reads on to IEND, and checks no critical chunk on the way.
        if (!ended || lastFour != adler || !walkChunks(file_, offset_, true).reached)
            return false;
        adler_ = adler;
        if (filled > 0) {
            send(block, filled, false);
            if (!(block = freeBlock()))
                return false;
        }
        send(block, 0, true);
        return true;
    }

    BufferedFile file_;  // the thread's
    std::uint64_t offset_;  // the thread's until it has finished
    const bool chunks_;
    const std::size_t blockData_;
    bool first_ = true;
    std::uint32_t adler_ = 0;
    std::vector<unsigned char> in_ = std::vector<unsigned char>(1 << 16);
    // A few blocks go round between the two threads.
    std::array<Block, 8> blocks_;
    std::deque<Block*> free_, full_;
    Block* taken_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false, finished_ = false, faulty_ = false;
    std::thread thread_;
};

// libpng reads through this, from the file's start, whatever Qt has read;
// with `ahead`, the image data comes from it instead of from the file.
struct PngSource {
    int fd;
    InflateAhead* ahead = nullptr;
    std::uint64_t stop = UINT64_MAX;  // where the file gives way to `ahead`
    std::uint64_t offset = 0;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(1 << 16);
    const unsigned char* bytes = nullptr;  // the buffer's, or a chunk's made ahead
    std::size_t at = 0, end = 0;
};

void readPngBytes(png_structp png, png_bytep into, std::size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    while (length > 0) {
        if (source->at == source->end) {
            source->at = 0;
            if (source->ahead && source->offset == source->stop) {
                const InflateAhead::Next next = source->ahead->next(source->bytes, source->end);
                if (next == InflateAhead::Next::Fault)
                    png_error(png, "the image data is broken");
                if (next == InflateAhead::Next::Chunk)
                    continue;
                source->offset = source->ahead->resumeAt();
                source->ahead = nullptr;
                source->stop = UINT64_MAX;
            }
            const std::size_t want =
                std::size_t(std::min<std::uint64_t>(source->buffer.size(), source->stop - source->offset));
            source->bytes = source->buffer.data();
            source->end = readAt(source->fd, source->buffer.data(), want, source->offset);
            source->offset += source->end;
            if (source->end == 0)
                png_error(png, "the file ends early");
        }
        const std::size_t n = std::min(length, source->end - source->at);
        std::memcpy(into, source->bytes + source->at, n);
        source->at += n;
        into += n;
        length -= n;
    }
}

// Faults end the decoding quietly: the general decoder reports them.
void pngFault(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct PngShape {
    int width = 0, height = 0;
    bool alpha = false;
    bool rgb24 = false;  // 8-bit red, green, blue, averaged as they are
};

// libpng jumps back here on a fault, so these two hold nothing that needs
// destroying between setjmp and the calls that may jump.
bool readPngHeader(png_structp png, png_infop info, PngShape& shape)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    const int colour = png_get_color_type(png, info);
    shape.alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    shape.rgb24 = colour == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8 && !shape.alpha;
    if (!shape.rgb24) {
        // Every other kind of pixel as 8-bit blue, green, red and alpha:
        // the byte order of a QRgb in memory.
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        if (!shape.alpha)
            png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    }
    png_read_update_info(png, info);
    shape.width = int(png_get_image_width(png, info));
    shape.height = int(png_get_image_height(png, info));
    return png_get_bit_depth(png, info) == 8 && png_get_channels(png, info) == (shape.rgb24 ? 3 : 4)
           && png_get_rowbytes(png, info) == std::size_t(shape.width) * (shape.rgb24 ? 3 : 4);
}

bool readPngRows(png_structp png, const PngShape& shape, QImage& image, std::uint32_t* row0,
                 std::uint32_t* row1)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int halfHeight = image.height();
    const int next = shape.width == 1 ? 0 : 1;
    for (int y = 0; y < halfHeight; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(row0), nullptr);
        if (shape.height > 1)
            png_read_row(png, reinterpret_cast<png_bytep>(row1), nullptr);
        const std::uint32_t* second = shape.height > 1 ? row1 : row0;
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        if (shape.rgb24) {
            averageRows24<true>(reinterpret_cast<const unsigned char*>(row0),
                                reinterpret_cast<const unsigned char*>(second), out, image.width(), 3 * next);
            continue;
        }
        if (shape.alpha) {
            // Averaged as the pyramid averages: premultiplied.
            for (int x = 0; x < shape.width; ++x) {
                row0[x] = qPremultiply(row0[x]);
                if (second != row0)
                    row1[x] = qPremultiply(row1[x]);
            }
        }
        averageRows32(row0, second, out, image.width(), next, 0);
    }
    if (shape.height > 1 && shape.height % 2)
        png_read_row(png, reinterpret_cast<png_bytep>(row0), nullptr);  // left out, as the last column
    png_read_end(png, nullptr);
    return true;
}

// The half read with libpng; with `idatStart`, its image data inflated
// ahead. A null image for a fault.
QImage decodePngHalf(int fd, const std::string& description, std::uint64_t idatStart)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFault, pngWarning);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    struct Release {
        png_structp& png;
        png_infop& info;
        ~Release() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } release{png, info};
    if (!info)
        return {};
    PngSource source{fd};
    std::optional<InflateAhead> ahead;
    if (idatStart) {
        try {
            ahead.emplace(fd, idatStart, InflateAhead::Form::IdatChunks);
        } catch (const std::exception&) {
            return {};  // no thread or no memory for it: libpng alone then
        }
        source.ahead = &*ahead;
        source.stop = idatStart;
        // Checked as it was inflated ahead.
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    png_set_read_fn(png, &source, readPngBytes);
    // A stream whose header claims a smaller window than its data uses is
    // read, as zlib on the second thread and Qt's decoder read it.
    png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    // No bound of libpng's own: the size was held to ours before.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);

    PngShape shape;
    if (!readPngHeader(png, info, shape))
        return {};
    const QSize half = halfOf(QSize(shape.width, shape.height));
    QImage image = requirePixels(
        newImage(half, shape.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32), half,
        description);
    // 4 bytes a pixel, and so room past the end of 3-byte rows.
    std::vector<std::uint32_t> rows(std::size_t(shape.width) * 2);
    if (!readPngRows(png, shape, image, rows.data(), rows.data() + shape.width))
        return {};
    return image;
}

// The inflated rows, taken as they are needed.
class InflatedRows {
public:
    explicit InflatedRows(InflateAhead& ahead) : ahead_(ahead) {}
    // False where the data ends first or has a fault.
    bool take(unsigned char* into, std::size_t length)
    {
        while (length > 0) {
            if (left_ == 0) {
                if (ahead_.next(at_, left_) != InflateAhead::Next::Chunk)
                    return false;
                continue;
            }
            const std::size_t n = std::min(length, left_);
            std::memcpy(into, at_, n);
            at_ += n;
            left_ -= n;
            into += n;
            length -= n;
        }
        return true;
    }
    // Whether the file past the rows holds together. Data left over is
    // passed over, as libpng passes it over.
    bool endSound()
    {
        InflateAhead::Next next;
        while ((next = ahead_.next(at_, left_)) == InflateAhead::Next::Chunk) {
        }
        return next == InflateAhead::Next::Done;
    }

private:
    InflateAhead& ahead_;
    const unsigned char* at_ = nullptr;
    std::size_t left_ = 0;
};

// The half of an 8-bit RGB or RGBA PNG, its rows unfiltered here as they
// come inflated ahead: a null image for any fault.
QImage readPlainPngHalf(int fd, const PngStart& start, const std::string& description)
{
    std::optional<InflateAhead> ahead;
    try {
        ahead.emplace(fd, start.imageData, InflateAhead::Form::Inflated);
    } catch (const std::exception&) {
        return {};  // no thread or no memory for it: libpng alone then
    }
    InflatedRows data(*ahead);
    const int n = start.plainBytesPerPixel;
    const bool alpha = n == 4;
    const std::size_t rowBytes = std::size_t(start.width) * std::size_t(n);
    const QSize half = halfOf(QSize(start.width, start.height));
    QImage image = requirePixels(
        newImage(half, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32), half, description);

    // Two rows unfiltered, a row of zeros above the first, and the row as
    // it comes, its filter byte first: each with a byte to spare past its end.
    const std::size_t stride = rowBytes + 1;
    std::vector<unsigned char> rows(4 * stride + 1);
    const unsigned char* above = rows.data() + 2 * stride;
    unsigned char* const filtered = rows.data() + 3 * stride;
    const auto next = [&](unsigned char* row) {
        if (!data.take(filtered, 1 + rowBytes)
            || !unfilterPngRow(filtered[0], filtered + 1, above, row, rowBytes, n))
            return false;
        above = row;
        return true;
    };
    std::vector<std::uint32_t> premultiplied(alpha ? 2 * std::size_t(start.width) : 0);
    const int step = start.width == 1 ? 0 : 1;
    for (int y = 0; y < half.height(); ++y) {
        unsigned char* row0 = rows.data();
        unsigned char* row1 = start.height > 1 ? row0 + stride : row0;
        if (!next(row0) || (row1 != row0 && !next(row1)))
            return {};
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        if (!alpha) {
            averageRows24<true>(row0, row1, out, half.width(), 3 * step);
            continue;
        }
        // Averaged as the pyramid averages: premultiplied.
        for (int k = 0; k < 2; ++k) {
            const unsigned char* p = k == 0 ? row0 : row1;
            std::uint32_t* q = premultiplied.data() + std::size_t(k) * std::size_t(start.width);
            for (int x = 0; x < start.width; ++x, p += 4)
                q[x] = qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
        }
        averageRows32(premultiplied.data(), premultiplied.data() + start.width, out, half.width(), step, 0);
    }
    // The last row of an odd height is left out, as the last column is,
    // and still read: a fault in it is a fault of the file.
    if (start.height > 1 && start.height % 2 && !next(rows.data()))
        return {};
    if (!data.endSound())
        return {};
    return image;
}

}  // namespace

QImage readPngHalf(int fd, const std::string& description, PngReading reading)
{
    if (reading != PngReading::OneThread) {
        const PngStart start = findImageData(fd);
        if (start.imageData) {
            QImage image = start.plainBytesPerPixel ? readPlainPngHalf(fd, start, description)
                                                    : decodePngHalf(fd, description, start.imageData);
            if (!image.isNull() || reading == PngReading::InflatedAhead)
                return image;
        } else if (reading == PngReading::InflatedAhead) {
            return {};
        }
    }
    return decodePngHalf(fd, description, 0);
}

}  // namespace forms
