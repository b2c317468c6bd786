// The decoder for a picture file's format.
#pragma once

#include <QFile>

#include <cstdint>
#include <memory>
#include <string>

#include "pictures/decoders/decoder.h"
#include "pictures/picture_format.h"

namespace forms {

// The decoder for `format` (as rasterFormat() tells it from the content)
// of the file open as `file`, its header read and checked.
std::unique_ptr<Decoder> decoderFor(QFile& file, PictureFormat format, std::uint64_t fileSize,
                                    const std::string& description);

}  // namespace forms
