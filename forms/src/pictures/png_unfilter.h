// Undoing a PNG's per-row filters for 8-bit pixels of 3 or 4 bytes. libpng
// does it a byte at a time through branches; here a pixel's channels go
// side by side in one register, which takes about a third off the one step
// of reading a large PNG that cannot be spread over two cores.
#pragma once

#include <cstddef>

namespace forms {

// Undoes `filter` (0 to 4) on the `bytes` bytes at `in` into `out`, given
// the row above as already unfiltered (zeros above the first). False for
// any other filter. The three rows are apart, and a byte past the end of
// each is there to be read or written (a 3-byte pixel is moved as 4).
bool unfilterPngRow(unsigned filter, const unsigned char* in, const unsigned char* above, unsigned char* out,
                    std::size_t bytes, int bytesPerPixel);

}  // namespace forms
