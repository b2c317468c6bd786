// Picture files on arbitrary bytes: whatever the bytes, LoadPicture gives a
// picture within the size bound or the runtime error. The file sits on
// drive x: under a .bmp name, as the viewers' pictures do.
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "forms/error.h"
#include "forms/picture.h"
#include "scratch.h"

using namespace forms;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("FORMS_DRIVE_X", fuzz::scratch().c_str(), 1);
    // Some decoders draw (SVG text needs fonts): give them an application,
    // on no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::writeFile(fuzz::scratch() / "b.bmp", data, size);
    try {
        const Picture picture = LoadPicture("x:\\b.bmp");
        const long long pixels = (long long)picture.pixelWidth() * picture.pixelHeight();
        if (picture.isEmpty() || pixels <= 0 || pixels > maxPicturePixels)
            std::abort();
    } catch (const RuntimeError& e) {
        if (e.subject().find("x:\\b.bmp") == std::string::npos)
            std::abort();
    }
    return 0;
}
