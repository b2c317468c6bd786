// 24-bit pictures written a row at a time, so that a picture of any size
// costs a row of memory: plain BMP, PNG through libpng, JPEG through libjpeg.
#pragma once

#include <functional>
#include <string>

namespace bench {

// Fills `rgb` (3 bytes a pixel, red first) with row `y`, counted from the
// top. Rows may be asked for in any order.
using RowSource = std::function<void(int y, unsigned char* rgb)>;

// Each returns what went wrong, or an empty string.
std::string writeBmp(const std::string& path, int width, int height, const RowSource& row);
std::string writePng(const std::string& path, int width, int height, const RowSource& row);
std::string writeJpeg(const std::string& path, int width, int height, int quality, const RowSource& row);

}  // namespace bench
