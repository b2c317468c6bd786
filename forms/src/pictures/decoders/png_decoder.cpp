#include "pictures/decoders/png_decoder.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <future>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "core/byte_order.h"
#include "core/printable.h"
#include "core/second_core.h"
#include "core/translation.h"
#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/buffered_file.h"
#include "pictures/colour/to_srgb.h"
#include "pictures/decoders/row_pipe.h"
#include "pictures/huge_page_image.h"
#include "pictures/picture_claims.h"
#include "pictures/picture_data.h"
#include "pictures/row_reducer.h"

namespace forms {

namespace {

// The most libpng allocates for one chunk other than IDAT: the largest ICC
// profiles in use take a few MiB, text and the like far less. A chunk
// claiming more is refused when its header is read, before anything is
// allocated for it.
constexpr int chunkLimitMiB = 16;
constexpr std::uint32_t chunkLimit = std::uint32_t(chunkLimitMiB) << 20;
// The most ancillary chunks libpng stores (those below are passed over,
// not stored): enough for any picture, and a bound on a forged one.
constexpr png_uint_32 chunksKept = 256;
// Chunks that tell nothing about the pixels: passed over (their CRCs
// still read) rather than stored, so that thousands of them cost nothing.
constexpr png_byte chunksPassedOver[] = "tEXt\0zTXt\0iTXt\0sPLT";
// Colour code points, which libpng does not know: kept as an unknown chunk.
constexpr png_byte codePointsChunk[] = "cICP";

}  // namespace

struct PngDecoder::Reading {
    Reading(int fd, std::uint64_t begin, std::uint64_t end) : fd(fd), begin(begin), end(end) {}
    ~Reading() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }

    int fd;
    // The PNG's bytes, `end` past the file's for a whole file (read to its
    // end as it is then, should it have grown); offsets below are from `begin`.
    std::uint64_t begin, end;
    static constexpr std::uint64_t wholeFile = std::numeric_limits<std::uint64_t>::max();
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(1 << 18);
    std::uint64_t offset = 0;  // of the buffer's first byte in the file
    std::size_t at = 0, held = 0;
    // Where the next chunk's length and type are: libpng reads them in one
    // call of 8 bytes, and reads the file in order.
    std::uint64_t nextChunk = 8;
    char tooLarge[5] = {};  // the type of a chunk over the limit
    bool endedEarly = false;
    char fault[200] = {};  // libpng's words
    bool used = false;
};

namespace {

using Reading = PngDecoder::Reading;

void readBytes(png_structp png, png_bytep into, std::size_t length)
{
    auto* r = static_cast<Reading*>(png_get_io_ptr(png));
    const std::uint64_t from = r->offset + r->at;
    const png_bytep start = into;
    while (length > 0) {
        if (r->at == r->held) {
            r->offset += r->held;
            r->at = 0;
            const std::uint64_t left = r->end - std::min(r->end, r->offset);
            r->held = readAt(r->fd, r->buffer.data(), std::size_t(std::min<std::uint64_t>(r->buffer.size(), left)),
                             r->begin + r->offset);
            if (r->held == 0) {
                r->endedEarly = true;
                png_error(png, "the file ends early");
            }
        }
        const std::size_t n = std::min(length, r->held - r->at);
        std::memcpy(into, r->buffer.data() + r->at, n);
        r->at += n;
        into += n;
        length -= n;
    }
    // libpng allocates an ancillary chunk whole before it reads it: one
    // that claims more than any picture needs is refused by its header.
    if (from == r->nextChunk && into - start == 8) {
        const std::uint32_t claimed = bigEndian32(start);
        if (claimed > chunkLimit && std::memcmp(start + 4, "IDAT", 4) != 0) {
            std::memcpy(r->tooLarge, start + 4, 4);
            png_error(png, "chunk too large");
        }
        r->nextChunk += 12 + std::uint64_t(claimed);
    }
}

void fault(png_structp png, png_const_charp message)
{
    auto* r = static_cast<Reading*>(png_get_error_ptr(png));
    std::snprintf(r->fault, sizeof r->fault, "%s", message);
    png_longjmp(png, 1);
}

// What libpng lets pass (a palette index past the palette, an ancillary
// chunk's bad CRC, image data past the last row) it passes over quietly,
// as every reader of PNGs does. But zlib's words on the image data are a
// fault wherever they come: libpng lets them pass only once the last row
// is read, as when the Adler-32 comes in an IDAT chunk of its own.
void warning(png_structp png, png_const_charp message)
{
    const std::string_view said(message);
    if (said.starts_with("IDAT: ") && said != "IDAT: Too much image data" && said != "IDAT: Extra compressed data"
        && said != "IDAT: Extra compression data")
        fault(png, message);
}

// Runs `work`, which calls libpng; false where libpng found a fault. libpng
// jumps back here past `work`'s frames, so they hold nothing to destroy.
template <typename Work>
bool underLibpng(png_structp png, Work&& work)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    work();
    return true;
}

void premultiply(std::uint32_t* row, int width)
{
    for (int x = 0; x < width; ++x)
        row[x] = qPremultiply(row[x]);
}

// The first `width` pixels of a row as libpng gives it, as RGB32 or
// ARGB32, premultiplied or not.
void convertRow(PngDecoder::RowForm form, bool premultiplied, const unsigned char* in, std::uint32_t* out,
                int width)
{
    switch (form) {
    case PngDecoder::RowForm::Bgra:
        if (premultiplied)
            for (int x = 0; x < width; ++x)
                out[x] = qPremultiply(reinterpret_cast<const std::uint32_t*>(in)[x]);
        else
            std::memcpy(out, in, std::size_t(width) * 4);
        return;
    case PngDecoder::RowForm::Rgb:
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = 0xff000000u | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
        return;
    case PngDecoder::RowForm::Rgba:
        if (premultiplied)
            for (int x = 0; x < width; ++x, in += 4)
                out[x] = qPremultiply(qRgba(in[0], in[1], in[2], in[3]));
        else
            for (int x = 0; x < width; ++x, in += 4)
                out[x] = qRgba(in[0], in[1], in[2], in[3]);
        return;
    }
}

// Rows 0 to rows - 1 converted into `into(y)`, `width` pixels of each,
// and `then(y)` called; with `toTheEnd`, the chunks after the image data
// read as well. libpng runs on the second core where there is one and
// hands its rows over a few at a time, while this thread converts them:
// libpng's own part, inflating and unfiltering, is most of the work.
// Measured (bench/viewers_bench LoadPicture6000, the demo's 6000 x 6000
// PNG reduced for a 1280 x 800 screen, on two cores): 237 to 258 ms with
// the second core, 266 to 284 ms on this thread alone, 7 to 13 % less in
// each of six pairs of runs. The decoder alone (bench/png_cores_bench),
// medians of three runs: that PNG 4 to 6 % less, a 6000 x 4000 photo 1 %
// more to 7 % less, a flat 16384 x 16384 one 9 to 12 % less. False where
// libpng found a fault.
template <typename Into, typename Then>
bool readRows(Reading& r, PngDecoder::Cores cores, PngDecoder::RowForm form, bool premultiplied, std::size_t rowBytes,
              int rows, int width, bool toTheEnd, Into into, Then then)
{
    png_structp png = r.png;
    png_infop info = r.info;
    RowPipe pipe(rowBytes, rows);
    const auto oneByOne = [&] {
        unsigned char* row = pipe.row(0);
        return underLibpng(png, [&] {
            for (int y = 0; y < rows; ++y) {
                png_read_row(png, row, nullptr);
                convertRow(form, premultiplied, row, into(y), width);
                then(y);
            }
            if (toTheEnd)
                png_read_end(png, info);
        });
    };
    if (cores == PngDecoder::Cores::One)
        return oneByOne();
    std::future<bool> decoded = startOnSecondCore([&] {
        const bool read = underLibpng(png, [&] {
            for (int y = 0; y < rows; ++y) {
                if (y % RowPipe::batch == 0 && !pipe.waitForRoom(y))
                    return;
                png_read_row(png, pipe.row(y), nullptr);
                if ((y + 1) % RowPipe::batch == 0 || y + 1 == rows)
                    pipe.written(y + 1);
            }
            if (toTheEnd)
                png_read_end(png, info);
        });
        pipe.finished();
        return read;
    });
    if (decoded.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
        return oneByOne();  // no thread could be started
    {
        // Left before `decoded` waits for the thread.
        const RowPipe::Taking taking(pipe);
        for (int y = 0; y < rows;) {
            const int written = pipe.waitForRows(std::min(rows, y + RowPipe::batch));
            if (written <= y)
                break;  // a fault
            for (; y < written; ++y) {
                convertRow(form, premultiplied, pipe.row(y), into(y), width);
                then(y);
            }
            pipe.taken(y);
        }
    }
    return decoded.get();
}

// What the chunks before the image data say of its colours: cICP first,
// then iCCP, as PNG orders them; an sRGB chunk, or nothing, is sRGB.
// Gamma and chromaticities alone (gAMA, cHRM) are left as sRGB: the
// writers that set them mostly mean sRGB, and a change of a level or two
// in every such picture would show more than it corrects.
ColourDescription coloursOf(png_structp png, png_infop info)
{
    ColourDescription colours;
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        const png_unknown_chunk& chunk = chunks[i];
        // Only RGB code points (matrix 0) describe a PNG's pixels.
        if (std::memcmp(chunk.name, codePointsChunk, 4) == 0 && chunk.size == 4 && chunk.data[2] == 0)
            colours.cicp = CodePoints{chunk.data[0], chunk.data[1], chunk.data[2], chunk.data[3] != 0};
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile)
        colours.icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
    return colours;
}

}  // namespace

PngDecoder::PngDecoder(int fd, std::uint64_t fileSize, std::string description, Cores cores)
    : fd_(fd), fileSize_(fileSize), cores_(cores), description_(std::move(description))
{
    start();
}

PngDecoder::PngDecoder(int fd, std::uint64_t offset, std::uint64_t length, std::string description)
    : fd_(fd), begin_(offset), fileSize_(length), inRange_(true), cores_(Cores::Two),
      description_(std::move(description))
{
    start();
}

PngDecoder::~PngDecoder() = default;

// From the file's first byte up to the first row, each time pixels are read.
void PngDecoder::start()
{
    reading_.reset();
    reading_ = std::make_unique<Reading>(fd_, begin_, inRange_ ? fileSize_ : Reading::wholeFile);
    Reading& r = *reading_;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, fault, warning);
    if (r.png)
        r.info = png_create_info_struct(r.png);
    if (!r.info)
        raise(ErrorCode::OutOfMemory, description_);
    png_structp png = r.png;
    png_infop info = r.info;
    png_set_read_fn(png, &r, readBytes);
    // The runtime's own bounds are held by the caller; these keep libpng
    // from allocating for what a forged header claims.
    png_set_user_limits(png, png_uint_32(maxPictureSide), png_uint_32(maxPictureSide));
    png_set_chunk_malloc_max(png, chunkLimit);
    png_set_chunk_cache_max(png, chunksKept);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, chunksPassedOver, 4);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, codePointsChunk, 1);
    // A stream whose header claims a smaller window than its data uses is
    // read, as Qt's reader reads it.
    png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    // Image data taken from the file 64 KiB at a time rather than 8.
    png_set_compression_buffer_size(png, 1 << 16);

    const bool read = underLibpng(png, [&] {
        png_read_info(png, info);
        colours_ = coloursOf(png, info);
        const int colour = png_get_color_type(png, info);
        alpha_ = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
        // Colours with alpha are converted before they are premultiplied,
        // where the picture is not reduced: premultiplied, the colours of
        // translucent pixels are too coarse for a steep profile.
        straightFirst_ = alpha_ && (colours_.cicp || !colours_.icc.isEmpty());
        interlaced_ = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
        // 8-bit RGB and RGBA rows come as they are stored, and are
        // converted as they are taken (see readRows); every other kind of
        // pixel as 8-bit blue, green, red and alpha, the byte order of a
        // QRgb in memory. A transparent colour (tRNS) is matched at the
        // file's own depth, before 16 bits are scaled to 8.
        const bool eightBits = png_get_bit_depth(png, info) == 8 && !interlaced_;
        if (eightBits && colour == PNG_COLOR_TYPE_RGB && !alpha_) {
            form_ = RowForm::Rgb;
        } else if (eightBits && colour == PNG_COLOR_TYPE_RGB_ALPHA) {
            form_ = RowForm::Rgba;
        } else {
            form_ = RowForm::Bgra;
            png_set_expand(png);
            png_set_scale_16(png);
            png_set_gray_to_rgb(png);
            png_set_bgr(png);
            if (!alpha_)
                png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        }
        if (interlaced_)
            png_set_interlace_handling(png);
        png_read_update_info(png, info);
    });
    if (!read)
        refuse();
    size_ = QSize(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    const int channels = form_ == RowForm::Rgb ? 3 : 4;
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != channels
        || png_get_rowbytes(png, info) != std::size_t(size_.width()) * std::size_t(channels)) {
        std::snprintf(r.fault, sizeof r.fault, "unexpected pixel layout");
        refuse();
    }
}

QImage PngDecoder::decode(const DecodeRequest& request)
{
    if (reading_->used)
        start();
    reading_->used = true;
    QImage image = read(request);
    convertToSrgb(image, colours_);
    if (image.format() == QImage::Format_ARGB32) {
        for (int y = 0; y < image.height(); ++y)
            premultiply(reinterpret_cast<std::uint32_t*>(image.scanLine(y)), image.width());
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

QImage PngDecoder::read(const DecodeRequest& request)
{
    if (request.corner.isValid())
        return request.corner.isEmpty() ? QImage() : readCorner(request.corner.boundedTo(size_));
    const Reduction reduction = request.reduction.within(size_);
    if (interlaced_)
        return reduced(readWhole(reduction.none(), straightFirst_ && reduction.none()), reduction, description_);
    if (reduction.none())
        return readWhole(true, straightFirst_);
    return readReduced(reduction);
}

QImage PngDecoder::readWhole(bool longLived, bool straight)
{
    const bool premultiplied = alpha_ && !straight;
    const QImage::Format format = !alpha_        ? QImage::Format_RGB32
                                  : premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                  : QImage::Format_ARGB32;
    QImage image = requirePixels(longLived ? newImage(size_, format) : QImage(size_, format), size_, description_);
    const int width = size_.width(), height = size_.height();
    if (!interlaced_) {
        if (!readRows(
                *reading_, cores_, form_, premultiplied, rowBytes(), height, width, true,
                [&](int y) { return reinterpret_cast<std::uint32_t*>(image.scanLine(y)); }, [](int) {}))
            refuse();
        return image;
    }
    png_structp png = reading_->png;
    png_infop info = reading_->info;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = image.scanLine(y);
    png_bytepp rowPointers = rows.data();
    if (!underLibpng(png, [&] {
            png_read_image(png, rowPointers);
            png_read_end(png, info);
        }))
        refuse();
    if (premultiplied)
        for (int y = 0; y < height; ++y)
            premultiply(reinterpret_cast<std::uint32_t*>(rowPointers[y]), width);
    return image;
}

QImage PngDecoder::readCorner(QSize corner)
{
    if (interlaced_) {
        // Its first rows are not whole before its last pass is read.
        const QImage whole = readWhole(false, straightFirst_);
        return whole.copy(QRect(QPoint(0, 0), corner));
    }
    const bool premultiplied = alpha_ && !straightFirst_;
    const QImage::Format format = !alpha_        ? QImage::Format_RGB32
                                  : premultiplied ? QImage::Format_ARGB32_Premultiplied
                                                  : QImage::Format_ARGB32;
    QImage image = requirePixels(newImage(corner, format), corner, description_);
    // Only the rows the corner shows: the file was read whole once before
    // a corner of it is asked for, and had its verdict then.
    if (!readRows(
            *reading_, cores_, form_, premultiplied, rowBytes(), corner.height(), corner.width(), false,
            [&](int y) { return reinterpret_cast<std::uint32_t*>(image.scanLine(y)); }, [](int) {}))
        refuse();
    return image;
}

QImage PngDecoder::readReduced(Reduction reduction)
{
    const QImage::Format format = alpha_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QSize reduced = reduction.of(size_);
    QImage image = requirePixels(newImage(reduced, format), reduced, description_);
    RowReducer reducer(image, size_.width(), size_.height(), reduction);
    std::vector<std::uint32_t> row(std::size_t(size_.width()));
    // Every row is read, those the reduction leaves out among them: a
    // fault in one is a fault of the file.
    if (!readRows(
            *reading_, cores_, form_, alpha_, rowBytes(), size_.height(), size_.width(), true,
            [&](int) { return row.data(); }, [&](int y) { reducer.addRow(row.data(), y); }))
        refuse();
    return image;
}

std::size_t PngDecoder::rowBytes() const
{
    return std::size_t(size_.width()) * (form_ == RowForm::Rgb ? 3 : 4);
}

namespace {

// Where a PNG libpng refused is cut short, if it is: its words for a file
// that ends early do not say where, and that is the usual fault.
std::optional<std::string> pngShortfall(int fd, std::uint64_t fileSize)
{
    const auto beforeData = [&](std::uint64_t atLeast) {
        return translatedText(
            QT_TRANSLATE_NOOP("forms", "the file ends before its pixel data (%1 of at least %2 bytes)"), fileSize,
            atLeast);
    };
    const std::string beforeClosing =
        translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before its closing chunk (%1 bytes)"), fileSize);
    BufferedFile file(fd);
    bool dataBegun = false;
    for (std::uint64_t offset = 8;;) {
        unsigned char head[8];
        if (file.read(head, sizeof head, offset) != sizeof head)
            return dataBegun ? beforeClosing : beforeData(offset + 12);
        const std::uint32_t length = bigEndian32(head);
        if (length > 0x7fffffffu || std::memcmp(head + 4, "IEND", 4) == 0)
            return std::nullopt;  // broken otherwise, or whole
        const bool idat = std::memcmp(head + 4, "IDAT", 4) == 0;
        const std::uint64_t end = offset + 12 + length;
        if (end > fileSize)
            return idat || !dataBegun ? beforeData(end) : beforeClosing;
        dataBegun = dataBegun || idat;
        offset = end;
    }
}

// Why libpng stopped reading, in the runtime's words; a size out of bounds
// and running out of memory are their own runtime errors.
std::string reasonFor(const Reading& r, std::uint64_t fileSize, const std::string& description)
{
    // The file goes on past a PNG held in part of it: where the PNG ends
    // tells nothing of the file.
    if (r.endedEarly && r.end != Reading::wholeFile)
        return translatedText(QT_TRANSLATE_NOOP("forms", "the image data is broken"));
    if (r.endedEarly) {
        if (auto shortfall = pngShortfall(r.fd, fileSize))
            return *shortfall;
        return translatedText(QT_TRANSLATE_NOOP("forms", "the file ends before its closing chunk (%1 bytes)"),
                              fileSize);
    }
    // libpng names the chunk it was reading before its words: "IEND: CRC error".
    const std::string_view said(r.fault);
    std::string chunk;
    std::string_view words = said;
    if (const std::size_t colon = said.find(": "); colon != std::string_view::npos && colon <= 16
        && said.substr(0, colon).find(' ') == std::string_view::npos) {
        chunk = printable(said.substr(0, colon));
        words = said.substr(colon + 2);
    }
    if (words == "CRC error")
        return translatedText(QT_TRANSLATE_NOOP("forms", "bad CRC in chunk %1"), chunk);
    if (r.tooLarge[0])
        return translatedText(QT_TRANSLATE_NOOP("forms", "chunk %1 is larger than %2 MiB"), printable(r.tooLarge),
                              chunkLimitMiB);
    if (words == "chunk data is too large")
        return translatedText(QT_TRANSLATE_NOOP("forms", "chunk %1 is larger than its picture's pixels need"), chunk);
    if (words == "unhandled critical chunk" || words == "unknown critical chunk")
        return translatedText(QT_TRANSLATE_NOOP("forms", "unknown critical chunk %1"), chunk);
    // Memory that could not be had, by libpng or by zlib (on the second
    // core as well as on this one), is not a fault of the file.
    if (words.starts_with("Out of memory") || words.starts_with("Out of Memory")
        || words == "insufficient memory")
        raise(ErrorCode::OutOfMemory, description);
    // zlib's words on the image data (a wrong Adler-32 among them), or the
    // data ending before the last row.
    if (chunk == "IDAT" || words == "Not enough image data" || words == "bad adaptive filter value")
        return translatedText(QT_TRANSLATE_NOOP("forms", "the image data is broken"));
    if (words == "Invalid IHDR data") {
        // A size of 0 or past the bounds: said as the runtime says it.
        unsigned char size[8];
        if (readAt(r.fd, size, sizeof size, r.begin + 16) == sizeof size)
            checkSize(bigEndian32(size), bigEndian32(size + 4), description);
        return translatedText(QT_TRANSLATE_NOOP("forms", "the PNG header is broken"));
    }
    // Any other fault libpng finds, in the runtime's words rather than its.
    return translatedText(QT_TRANSLATE_NOOP("forms", "the PNG file is broken"));
}

}  // namespace

void PngDecoder::refuse() const
{
    // The file may have been cut (or grown) since it was opened: where it
    // ends is told as it is now.
    struct stat now {};
    const std::uint64_t size = !inRange_ && ::fstat(fd_, &now) == 0 ? std::uint64_t(now.st_size) : fileSize_;
    raise(ErrorCode::NotAPicture, description_ + ": " + reasonFor(*reading_, size, description_));
}

}  // namespace forms
