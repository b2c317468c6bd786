/*
 * Averages blocks of 32-bit pixels, row by row, into a smaller image. Each row is added to running
 * sums, and the row that completes a block turns them into rounded means, writes these out and
 * clears the sums for the next block. Small blocks pack two channels to a word, larger ones give
 * each channel its own. A whole image takes the same path, its rows fed top down.
 */
#include "pictures/row_reducer.h"

#include <algorithm>
#include <cstring>

#include "pictures/huge_page_image.h"
#include "pictures/picture_data.h"

namespace forms {

namespace {

// Two channels of a pixel at a time, each in 16 bits of a word: 0x00RR00BB
// and 0x00AA00GG leave room for the sums of 257 pixels.
constexpr std::uint32_t lanes = 0x00ff00ffu;

// A row's blocks of `across` pixels (a constant where it is known, for the
// vectorizer), added two channels at a time to `sums`: two words a pixel out.
template <int knownAcross>
void addPacked(const std::uint32_t* row, std::uint32_t* sums, int outWidth, int across)
{
    const int n = knownAcross > 0 ? knownAcross : across;
    for (int x = 0; x < outWidth; ++x) {
        const std::uint32_t* p = row + std::size_t(x) * std::size_t(n);
        std::uint32_t lo = 0, hi = 0;
        for (int i = 0; i < n; ++i) {
            lo += p[i] & lanes;
            hi += p[i] >> 8 & lanes;
        }
        sums[2 * x] += lo;
        sums[2 * x + 1] += hi;
    }
}

}  // namespace

// The later members are worked out from the clamped reduction_, so their order of declaration
// matters. Packing stops at shifts of 8 together: 256 pixels of 255 make 65280, and the 128 added
// for rounding still fits in 16 bits.
RowReducer::RowReducer(QImage& out, int width, int height, Reduction reduction)
    : out_(out), reduction_(reduction.within(QSize(width, height))),
      outWidth_(reduction_.of(QSize(width, height)).width()),
      packed_(reduction_.shiftX + reduction_.shiftY <= 8), sums_(std::size_t(outWidth_) * (packed_ ? 2 : 4))
{
}

void RowReducer::addRow(const std::uint32_t* row, int y)
{
    // Left out before anything is summed, so a partial block never mixes into a whole one: of 7
    // rows halved, row 6 falls in block 3, past the 3 rows out.
    const int block = y >> reduction_.shiftY;
    if (block >= out_.height())
        return;
    auto* out = reinterpret_cast<std::uint32_t*>(out_.scanLine(block));
    if (reduction_.none()) {
        std::memcpy(out, row, std::size_t(outWidth_) * 4);
        return;
    }
    const int across = 1 << reduction_.shiftX;
    std::uint32_t* sums = sums_.data();
    if (packed_) {
        switch (across) {
        case 1: addPacked<1>(row, sums, outWidth_, across); break;
        case 2: addPacked<2>(row, sums, outWidth_, across); break;
        case 4: addPacked<4>(row, sums, outWidth_, across); break;
        case 8: addPacked<8>(row, sums, outWidth_, across); break;
        default: addPacked<0>(row, sums, outWidth_, across); break;
        }
    } else {
        // Each channel apart into 32-bit sums: a block holds at most 2^23
        // pixels (see reductionFor), whose 255s fit.
        for (int x = 0; x < outWidth_; ++x) {
            const std::uint32_t* p = row + std::size_t(x) * std::size_t(across);
            std::uint32_t b = 0, g = 0, r = 0, a = 0;
            for (int i = 0; i < across; ++i) {
                b += p[i] & 0xffu;
                g += p[i] >> 8 & 0xffu;
                r += p[i] >> 16 & 0xffu;
                a += p[i] >> 24;
            }
            sums[4 * x] += b;
            sums[4 * x + 1] += g;
            sums[4 * x + 2] += r;
            sums[4 * x + 3] += a;
        }
    }
    // Rows are counted rather than told from y, so a block may come from either end.
    if (++rowsIn_ < (1 << reduction_.shiftY))
        return;
    rowsIn_ = 0;
    const int shift = reduction_.shiftX + reduction_.shiftY;
    // Half a block, so that means round to nearest: a sum of 10 over 4 pixels gives (10 + 2) >> 2
    // = 3.
    const std::uint32_t half = (1u << shift) >> 1;
    if (packed_) {
        for (int x = 0; x < outWidth_; ++x) {
            const std::uint32_t lo = sums[2 * x], hi = sums[2 * x + 1];
            // No mean exceeds 255, so the four bytes join without masking.
            const auto mean = [&](std::uint32_t sum) { return ((sum & 0xffffu) + half) >> shift; };
            out[x] = mean(lo) | mean(hi) << 8 | mean(lo >> 16) << 16 | mean(hi >> 16) << 24;
        }
    } else {
        for (int x = 0; x < outWidth_; ++x) {
            const auto mean = [&](int c) { return (sums[4 * x + c] + half) >> shift; };
            out[x] = mean(0) | mean(1) << 8 | mean(2) << 16 | mean(3) << 24;
        }
    }
    std::fill(sums_.begin(), sums_.end(), 0u);
}

QImage reduced(QImage image, Reduction reduction, const std::string& description)
{
    if (reduction.none())
        return image;
    const QSize size = reduction.of(image.size());
    QImage out = requirePixels(newImage(size, image.format()), size, description);
    // Holds a reference to `out`, which must outlive it.
    RowReducer reducer(out, image.width(), image.height(), reduction);
    for (int y = 0; y < image.height(); ++y)
        reducer.addRow(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), y);
    return out;
}

}  // namespace forms
