// A JPEG read by the runtime's decoder on arbitrary bytes, in each way it is
// asked for: whole, reduced as libjpeg scales its blocks, and its corner,
// after the claims LoadPicture checks first. Whatever the bytes: no memory
// error, no hang, the same verdict whole and reduced, and the sizes asked
// for.
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "forms/error.h"
#include "pictures/decoders/jpeg_decoder.h"
#include "pictures/picture_claims.h"
#include "picture_app.h"
#include "scratch.h"

using namespace forms;

namespace {

struct Verdict {
    QImage image;
    QSize shown;
    std::optional<RuntimeError> error;
};

// As LoadPicture reads a picture: the claims checked, then decoded.
Verdict read(const std::string& path, std::size_t size, const DecodeRequest& request)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    try {
        JpegDecoder decoder(file, size, "h.jpg");
        const QSize shown = decoder.turned() ? decoder.size().transposed() : decoder.size();
        checkClaims(decoder, size, "h.jpg");
        return {decoder.decode(request), shown, std::nullopt};
    } catch (const RuntimeError& e) {
        return {QImage(), QSize(), e};
    }
}

// Verdicts that may differ between ways of reading: memory, and a budget of
// work that a scaled output spends a little differently.
bool mayDiffer(const Verdict& v)
{
    return v.error
           && (v.error->code() == ErrorCode::OutOfMemory
               || std::string(v.error->what()).find("takes more work") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::startPictureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeFile("h.jpg", data, size).string();
    const Verdict whole = read(path, size, {});
    if (!whole.image.isNull() && whole.image.size() != whole.shown)
        std::abort();
    const Verdict reduced = read(path, size, {.reduction = Reduction{1, 1}});
    if (!mayDiffer(whole) && !mayDiffer(reduced)
        && (whole.error.has_value() != reduced.error.has_value()
            || (whole.error && std::string(whole.error->what()) != reduced.error->what())))
        std::abort();
    if (!reduced.image.isNull() && reduced.image.size() != Reduction{1, 1}.of(reduced.shown)
        && reduced.image.size() != Reduction{1, 0}.of(reduced.shown)
        && reduced.image.size() != Reduction{0, 1}.of(reduced.shown))
        std::abort();
    if (!whole.image.isNull()) {
        // The corner is cut from the rows and columns it needs alone.
        const QSize corner(whole.shown.width() / 2 + 1, whole.shown.height() / 2 + 1);
        const Verdict top = read(path, size, {.corner = corner});
        if (!top.image.isNull() && top.image.size() != corner.boundedTo(top.shown))
            std::abort();
    }
    return 0;
}
