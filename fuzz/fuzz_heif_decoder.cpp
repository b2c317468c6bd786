// A HEIF or AVIF file loaded by the runtime on arbitrary bytes, whole and as a
// corner (see whole_and_corner.h). The corner is not held to the whole:
// libde265 leaves what a broken HEVC stream does not say as its memory held
// it, so two decodes of such a file differ (libheif's own heif-convert gives
// other pixels from one run to the next). The reference tests hold corners of
// sound files to heif-convert's pixels instead.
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
    return fuzz::loadWholeAndCorner("h.heic", data, size, fuzz::Corner::AsTheLibraryLeavesIt);
}
