// A picture's rows converted to sRGB on the second core as the decoder
// makes them, its conversion made there first: a photo decoded at the size
// it is kept is then in sRGB a band after its last row is decoded. A
// Display P3 4000 x 3000 JPEG kept at 2000 x 1500 (scripts/bench-pictures,
// 11 starts each): converted after it was decoded, half on each core, its
// window mapped 5 to 8 % later than the same JPEG's without a profile
// (least times: 3 to 4 %); converted behind the decoder, 4.5 % (2.6 %).
#pragma once

#include <QImage>

#include <condition_variable>
#include <future>
#include <mutex>

#include "pictures/colour/to_srgb.h"

namespace forms {

class SrgbRowsBehind {
public:
    // Rows of `image` (RGB32 or ARGB32, unpremultiplied), converted by
    // `conversion` once it is made, as they are told made.
    SrgbRowsBehind(std::future<SrgbConversion> conversion, QImage& image);
    // Waits for the rows told made, as finish() does.
    ~SrgbRowsBehind();
    SrgbRowsBehind(const SrgbRowsBehind&) = delete;
    SrgbRowsBehind& operator=(const SrgbRowsBehind&) = delete;

    // Rows [0, rows) are made: their pixels are not touched again.
    void madeUpTo(int rows);
    // Returns once every row told made is converted.
    void finish();

private:
    void convertRows(std::future<SrgbConversion> conversion);

    uchar* bits_;
    qsizetype stride_;
    int width_;
    std::mutex mutex_;
    std::condition_variable told_;
    int made_ = 0;
    bool finished_ = false;
    std::future<void> converting_;
};

}  // namespace forms
