// Rows of pixels averaged into a reduced picture as a decoder gives them,
// so that a picture far larger than the screen never stands whole in memory.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/reduction.h"

namespace forms {

class RowReducer {
public:
    // Into `out`, of the size `reduction` makes of `width` x `height`, in
    // the format of the rows given (RGB32 or premultiplied ARGB32: the
    // mean of premultiplied pixels is the right one).
    RowReducer(QImage& out, int width, int height, Reduction reduction);
    // The picture's row `y` (of `width` pixels). The rows of each block
    // come one after another, top down or bottom up; rows past the last
    // whole block are left out.
    void addRow(const std::uint32_t* row, int y);

private:
    QImage& out_;
    Reduction reduction_;
    int outWidth_;
    // Blocks of at most 256 pixels are summed two channels to a word.
    bool packed_;
    std::vector<std::uint32_t> sums_;  // for each pixel of a row out
    int rowsIn_ = 0;
};

// A whole image of 32-bit pixels so reduced; a null one for want of memory
// is the runtime error naming `description`.
QImage reduced(QImage image, Reduction reduction, const std::string& description);

}  // namespace forms
