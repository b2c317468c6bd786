// Picture files on arbitrary bytes: whatever the bytes, LoadPicture gives a
// picture within the size bounds, from a file that begins as one of the
// formats read, or the runtime error. The file sits on drive x: under a .bmp
// name, as the viewers' pictures do, and other decoders are installed: the
// name and their claims must not matter.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "forms/error.h"
#include "forms/picture.h"
#include "picture_app.h"
#include "scratch.h"

using namespace forms;

namespace {

// The formats read, by their first bytes: an oracle apart from the loader's.
bool beginsAsRasterFormat(std::string_view bytes)
{
    using namespace std::string_view_literals;
    for (std::string_view magic : {"BM"sv, "\x89PNG\r\n\x1a\n"sv, "\xff\xd8\xff"sv, "GIF87a"sv, "GIF89a"sv,
                                   "\0\0\1\0"sv, "\0\0\2\0"sv, "II*\0"sv, "MM\0*"sv})
        if (bytes.starts_with(magic))
            return true;
    return bytes.starts_with("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Decoders that are refused are still asked to name what they see.
    fuzz::startPictureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::writeFile("b.bmp", data, size);
    try {
        const Picture picture = LoadPicture("x:\\b.bmp");
        const long long pixels = (long long)picture.pixelWidth() * picture.pixelHeight();
        if (picture.isEmpty() || pixels <= 0 || pixels > maxPicturePixels
            || picture.pixelWidth() > maxPictureSide || picture.pixelHeight() > maxPictureSide
            || !beginsAsRasterFormat(std::string_view(reinterpret_cast<const char*>(data), size)))
            std::abort();
    } catch (const RuntimeError& e) {
        if (e.subject().find("x:\\b.bmp") == std::string::npos)
            std::abort();
    }
    return 0;
}
