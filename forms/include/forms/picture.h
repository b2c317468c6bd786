// Pictures read from files. A picture is an immutable, shared object:
// copying it is cheap and every holder sees the same pixels.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "forms/units.h"

namespace forms {

class PictureData;

class Picture {
public:
    Picture() = default;
    explicit Picture(std::shared_ptr<const PictureData> data, std::string source = {})
        : data_(std::move(data)), source_(std::move(source))
    {
    }

    bool isEmpty() const { return !data_; }
    int pixelWidth() const;
    int pixelHeight() const;
    Twips Width() const { return float(pixelWidth()) * twipsPerPixel; }
    Twips Height() const { return float(pixelHeight()) * twipsPerPixel; }

    const PictureData* data() const { return data_.get(); }
    // The path it was loaded from.
    const std::string& source() const { return source_; }

private:
    std::shared_ptr<const PictureData> data_;
    std::string source_;
};

// Reads a picture file. `path` is a program path such as "x:\b.bmp" (see
// drive.h) or a host path. Only raster formats are read, told by the file's
// content: BMP, PNG, JPEG, GIF, ICO and CUR, and TIFF and WebP where Qt has
// a decoder for them. Raises the runtime error when the file is missing,
// holds no such picture, is cut short, is larger than maxPicturePixels or
// maxPictureSide, or its pixels do not fit in memory.
Picture LoadPicture(std::string_view path);

// The bound on a decoded picture: 16384 x 16384 pixels (1 GiB at 4 bytes
// a pixel). Larger pictures are refused before anything is decoded.
inline constexpr long long maxPicturePixels = 16384LL * 16384LL;
// And on each side, so that a picture one pixel high cannot be a mile long.
inline constexpr long long maxPictureSide = 65535;

}  // namespace forms
