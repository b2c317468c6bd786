// A decoded HEIF image's planes (YCbCr at any subsampling, gray, or planar
// RGB, 8 to 16 bits) turned into the runtime's 32-bit pixels a row at a
// time, as libheif's own conversion does it (nearest chroma sample, the
// matrix and range its nclx gives), so that a large photo is reduced as its
// rows are converted and its RGBA copy is never made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

struct heif_image;
struct heif_color_profile_nclx;

namespace forms {

class YcbcrRows {
public:
    // The rows of `image`, or none where its planes are of a kind not
    // converted here (libheif converts those itself). Its matrix and range
    // as `colours` gives them where given (a grid's own, for its tiles),
    // else as its own nclx does.
    static std::optional<YcbcrRows> of(const heif_image* image, const heif_color_profile_nclx* colours = nullptr);
    int width() const { return width_; }
    int height() const { return height_; }
    bool alpha() const { return alpha_.data != nullptr; }
    // Row `y`, `count` pixels from column `from` on, as RGB32 (opaque) or
    // premultiplied ARGB32.
    void row(int y, int from, int count, std::uint32_t* out) const;

private:
    struct Plane {
        const std::uint8_t* data = nullptr;
        int stride = 0, bits = 8;
        int shiftX = 0, shiftY = 0;  // of its samples against the pixels
        int sample(int x, int y) const;
    };
    // For 8-bit YCbCr, what each sample adds to each channel, in levels:
    // a pixel is then a few look-ups and sums (a 12-megapixel photo's
    // rows in 34 ms, not 93, sampled by perf).
    struct Levels {
        float luma[256];
        float redFromCr[256], greenFromCr[256], greenFromCb[256], blueFromCb[256];
    };
    enum class Kind { YCbCr, Gray, Rgb };
    std::shared_ptr<const Levels> levels_;
    Kind kind_ = Kind::YCbCr;
    Plane y_, cb_, cr_, alpha_;  // for RGB: G, B, R
    int width_ = 0, height_ = 0;
    float kr_ = 0.299f, kb_ = 0.114f;
    bool fullRange_ = true;
    bool premultiplied_ = false;
};

}  // namespace forms
