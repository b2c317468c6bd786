/*
 * Writes a picture to a file as BMP, PNG or JPEG, pulling one row at a time from the caller's
 * callback into a single row buffer. Each writer opens the file, writes its headers, loops over
 * the rows and hands the file to finish(), whose result becomes its own. Failures come back as
 * text beginning with the path. Both libraries report errors by a long jump to a setjmp point in
 * the writer, which must be set before the calls that can fail.
 */
#include "streamed_writers.h"

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace bench {

namespace {

// Covers the early returns, where a close error no longer matters; the success path closes through
// finish() instead.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads errno, so it belongs straight after the call that failed.
std::string systemError(const std::string& path) { return path + ": " + std::strerror(errno); }

// Closes the file and says whether everything reached it.
std::string finish(File file, const std::string& path)
{
    // Read before the close, after which the stream may not be touched. The close can fail too,
    // since it flushes what is still buffered; release() keeps the deleter from closing a second
    // time.
    const bool failed = std::ferror(file.get()) != 0;
    if (std::fclose(file.release()) != 0 || failed)
        return systemError(path);
    return {};
}

void putLittleEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    // Lowest byte first: 761 (0x2F9) in 4 bytes becomes F9 02 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

std::string writeBmp(const std::string& path, int width, int height, const RowSource& row)
{
    // BMP rows are padded to a multiple of 4 bytes: 761 pixels take 2283 bytes, so the stride is
    // 2284.
    const std::uint64_t stride = (std::uint64_t(width) * 3 + 3) & ~std::uint64_t(3);
    const std::uint64_t pixelBytes = stride * std::uint64_t(height);
    // The size fields hold 32 bits. Checking before the open leaves an existing file untouched
    // when the picture is refused.
    if (pixelBytes + 54 > 0xFFFFFFFFu)
        return path + ": too large for a BMP";
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return systemError(path);
    std::vector<unsigned char> header{'B', 'M'};
    putLittleEndian(header, std::uint32_t(54 + pixelBytes), 4);
    putLittleEndian(header, 0, 4);
    putLittleEndian(header, 54, 4);  // where the pixels start
    putLittleEndian(header, 40, 4);  // BITMAPINFOHEADER
    putLittleEndian(header, std::uint32_t(width), 4);
    putLittleEndian(header, std::uint32_t(height), 4);  // positive: bottom row first
    putLittleEndian(header, 1, 2);
    putLittleEndian(header, 24, 2);
    putLittleEndian(header, 0, 4);  // no compression
    putLittleEndian(header, std::uint32_t(pixelBytes), 4);
    putLittleEndian(header, 2835, 4);  // 72 dpi
    putLittleEndian(header, 2835, 4);
    putLittleEndian(header, 0, 4);
    putLittleEndian(header, 0, 4);
    // A short write here sets the stream's error flag, which finish() looks at.
    std::fwrite(header.data(), 1, header.size(), file.get());
    // The padding at the end of bgr stays zero, as the loop below writes only the first 3 * width
    // bytes.
    std::vector<unsigned char> rgb(std::size_t(width) * 3), bgr(stride, 0);
    for (int y = height - 1; y >= 0; --y) {
        row(y, rgb.data());
        for (std::size_t x = 0; x < std::size_t(width); ++x) {
            bgr[3 * x] = rgb[3 * x + 2];
            bgr[3 * x + 1] = rgb[3 * x + 1];
            bgr[3 * x + 2] = rgb[3 * x];
        }
        if (std::fwrite(bgr.data(), 1, bgr.size(), file.get()) != bgr.size())
            return systemError(path);
    }
    return finish(std::move(file), path);
}

std::string writePng(const std::string& path, int width, int height, const RowSource& row)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return systemError(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Also true when png itself is null, since info is then null too.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return path + ": libpng could not start";
    }
    // Allocated before setjmp, so that a jump back does not skip its destructor.
    std::vector<unsigned char> rgb(std::size_t(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return path + ": libpng failed to write it";
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        row(y, rgb.data());
        png_write_row(png, rgb.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return finish(std::move(file), path);
}

namespace {

// The manager must stay the first member: jpegFailed() casts the pointer to it back to the whole
// struct.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

// Replaces libjpeg's default handler, which ends the process. It may not return to the library,
// hence the jump.
[[noreturn]] void jpegFailed(j_common_ptr jpeg)
{
    auto* failure = reinterpret_cast<JpegFailure*>(jpeg->err);
    jpeg->err->format_message(jpeg, failure->message);
    std::longjmp(failure->jump, 1);
}

}  // namespace

std::string writeJpeg(const std::string& path, int width, int height, int quality, const RowSource& row)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return systemError(path);
    // Zeroed, so that destroying it is harmless even if creation fails early.
    jpeg_compress_struct jpeg{};
    JpegFailure failure;
    jpeg.err = jpeg_std_error(&failure.manager);
    // Set after jpeg_std_error, which fills in every handler.
    failure.manager.error_exit = jpegFailed;
    std::vector<unsigned char> rgb(std::size_t(width) * 3);
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&jpeg);
        return path + ": " + failure.message;
    }
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file.get());
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    // Needs in_color_space set already, and resets the quality, so jpeg_set_quality follows it.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, quality, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    for (int y = 0; y < height; ++y) {
        row(y, rgb.data());
        JSAMPROW rows[1] = {rgb.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    // Flushes the last compressed bytes to the stream, so it must precede finish().
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return finish(std::move(file), path);
}

}  // namespace bench
