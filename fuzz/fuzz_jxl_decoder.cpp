// A JPEG XL file loaded by the runtime on arbitrary bytes, whole and as a
// corner (see whole_and_corner.h).
#include <cstdint>

#include "picture_app.h"
#include "whole_and_corner.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::startPictureApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzz::loadWholeAndCorner("h.jxl", data, size);
}
