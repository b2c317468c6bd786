// Decoding a picture straight to its half. A picture larger than every
// screen keeps only its half-size copy and the pyramid below it, so the
// full-size image is never built: rows are read a pair at a time and each
// 2 x 2 block averaged as the pyramid's halves are.
#pragma once

#include <QImage>
#include <string>

#include "pictures/picture_claims.h"

namespace forms {

// Whether the BMP's pixels are plain rows these read: uncompressed 24- or
// 32-bit, with the common header, whose pixels Qt takes as opaque (other
// headers may carry an alpha mask; the rest decode as Qt decodes them).
bool hasPlainRows(const BmpHeader& bmp);

// An uncompressed 24- or 32-bit BMP (top-down or bottom-up) as RGB32, read
// a block of rows at a time, which is what Qt's decoder gives for these at
// a fraction of its cost; with a valid `corner`, only the top-left part of
// that size. A null image for the other variants; a file cut short since
// its size was checked is the runtime error "not a picture" (Qt's decoder
// would stop quietly and show rows it never read).
QImage readBmpWhole(int fd, const BmpHeader& bmp, const std::string& description, QSize corner = QSize());

// The half of an uncompressed 24- or 32-bit BMP (top-down or bottom-up) as
// RGB32; a null image and the error as for the whole picture above.
QImage readBmpHalf(int fd, const BmpHeader& bmp, const std::string& description);

// How readPngHalf goes about it: with the image data inflated ahead on a
// second thread and, where that finds a fault, again on one thread alone,
// so that libpng and Qt say what is wrong as ever. Tests ask for each way.
enum class PngReading { Either, InflatedAhead, OneThread };

// The half of a PNG that is not interlaced, as RGB32 or, when it has
// transparency, premultiplied ARGB32; a null image for an interlaced one
// and for any fault in the file, which the general decoder then reports in
// its own words.
QImage readPngHalf(int fd, const std::string& description, PngReading reading = PngReading::Either);

}  // namespace forms
