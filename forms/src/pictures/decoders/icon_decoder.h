// ICO and CUR files: a directory of pictures at offsets in the file. The
// first is shown, as Qt's icon reader shows it. When it is a PNG its bytes
// go to the runtime's own PNG decoder (and are reduced as they are read):
// Qt's icon reader would hand them to Qt's PNG reader, under which libpng
// writes its errors on standard error. A bitmap is read by Qt's icon
// reader itself, which calls no library for it.
#pragma once

#include <QFile>

#include <cstdint>
#include <memory>
#include <string>

#include "pictures/decoders/decoder.h"
#include "pictures/picture_format.h"

namespace forms {

// The decoder for the icon file (`format` ICO or CUR) open as `file`;
// a directory that lists a picture the file does not hold is the runtime
// error.
std::unique_ptr<Decoder> iconDecoder(QFile& file, PictureFormat format, std::uint64_t fileSize,
                                     const std::string& description);

}  // namespace forms
