// A PNG read by the runtime's decoder on arbitrary bytes, in each way it is
// asked for: whole (with libpng on the second core), reduced as it is read
// (on one core) and its corner. Whatever the bytes: no memory error, no
// hang, one verdict on every route, and where the picture is read, the
// reduced one is the whole one's block means (unless its colours are
// converted, after reducing) and the corner is the whole one's corner.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "forms/error.h"
#include "forms/picture.h"
#include "pictures/decoders/png_decoder.h"
#include "pictures/picture_claims.h"
#include "pictures/row_reducer.h"
#include "picture_app.h"
#include "scratch.h"

using namespace forms;

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// LoadPicture holds a picture to the pixels its file can hold before it
// reads any: so does this.
bool withinBounds(const std::uint8_t* data, std::size_t size)
{
    if (size < 24)
        return true;
    const std::int64_t width = bigEndian32(data + 16), height = bigEndian32(data + 20);
    return width <= maxPictureSide && height <= maxPictureSide && width * height <= mostPixelsHeld(size);
}

struct Verdict {
    QImage image;
    std::optional<RuntimeError> error;
    bool coloursDescribed = false;
};

Verdict read(int fd, std::size_t size, const DecodeRequest& request, PngDecoder::Cores cores)
{
    try {
        PngDecoder decoder(fd, size, "h.png", cores);
        QImage image = decoder.decode(request);
        return {image, std::nullopt, !decoder.colours().icc.isEmpty() || decoder.colours().cicp};
    } catch (const RuntimeError& e) {
        return {QImage(), e};
    }
}

bool outOfMemory(const Verdict& v) { return v.error && v.error->code() == ErrorCode::OutOfMemory; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::startPictureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!withinBounds(data, size))
        return 0;
    const auto file = fuzz::writeFile("h.png", data, size);
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0)
        std::abort();
    const Verdict whole = read(fd, size, {}, PngDecoder::Cores::Two);
    // Blocks of 2 x 2 where the picture has them.
    const QSize shown = whole.image.isNull() ? QSize(2, 2) : whole.image.size();
    const Reduction reduction{shown.width() >= 2 ? 1 : 0, shown.height() >= 2 ? 1 : 0};
    const Verdict reduced = read(fd, size, {.reduction = reduction}, PngDecoder::Cores::One);
    if (!outOfMemory(whole) && !outOfMemory(reduced)) {
        if (whole.error.has_value() != reduced.error.has_value()
            || (whole.error && std::string(whole.error->what()) != reduced.error->what()))
            std::abort();
    }
    if (!whole.image.isNull() && !reduced.image.isNull()) {
        QImage means(reduction.of(shown), whole.image.format());
        RowReducer reducer(means, shown.width(), shown.height(), reduction);
        for (int y = 0; y < shown.height(); ++y)
            reducer.addRow(reinterpret_cast<const std::uint32_t*>(whole.image.constScanLine(y)), y);
        if (means != reduced.image && !whole.coloursDescribed)
            std::abort();
        // The file was read whole: its corner is read as far as it reaches.
        const QSize corner(shown.width() / 2 + 1, shown.height() / 2 + 1);
        const Verdict top = read(fd, size, {.corner = corner}, PngDecoder::Cores::Two);
        if (!outOfMemory(top) && top.image != whole.image.copy(QRect(QPoint(0, 0), corner)))
            std::abort();
    }
    ::close(fd);
    return 0;
}
