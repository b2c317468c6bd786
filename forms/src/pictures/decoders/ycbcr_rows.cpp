/*
 * Converts the planes of an image decoded by libheif into 32-bit QRgb pixels, a stretch of one row
 * at a time. The factory checks the layout, depth and matrix once and gives none for what the row
 * conversion cannot handle, so that conversion checks nothing again. The result holds pointers
 * into the image's own planes, so the image must outlive it. Opaque 8-bit YCbCr goes through
 * tables built by the factory; other layouts and depths are computed in floating point for each
 * pixel.
 */
#include "pictures/decoders/ycbcr_rows.h"

#include <libheif/heif.h>

#include <QRgb>

#include <algorithm>
#include <cmath>

namespace forms {

namespace {

// Kr and Kb of the matrices libheif converts by them; none for the rest.
std::optional<std::pair<float, float>> coefficients(int matrix)
{
    switch (matrix) {
    case heif_matrix_coefficients_ITU_R_BT_709_5: return std::pair{0.2126f, 0.0722f};
    case heif_matrix_coefficients_US_FCC_T47: return std::pair{0.30f, 0.11f};
    // An image that names no matrix is converted as BT.601 rather than refused. Green's weight is
    // not listed, being what the other two leave of 1.
    case heif_matrix_coefficients_unspecified:
    case heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G:
    case heif_matrix_coefficients_ITU_R_BT_601_6: return std::pair{0.299f, 0.114f};
    case heif_matrix_coefficients_SMPTE_240M: return std::pair{0.212f, 0.087f};
    case heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance: return std::pair{0.2627f, 0.0593f};
    default: return std::nullopt;
    }
}

}  // namespace

// Takes picture coordinates and shifts them down to the plane's own: in a 4:2:0 chroma plane, x 5
// and y 3 read sample 2 of row 1.
int YcbcrRows::Plane::sample(int x, int y) const
{
    // The stride counts bytes even where samples take two, so the row is found before the pointer
    // is cast.
    const std::uint8_t* p = data + std::ptrdiff_t(y >> shiftY) * stride;
    const int at = x >> shiftX;
    if (bits <= 8)
        return p[at];
    return reinterpret_cast<const std::uint16_t*>(p)[at];
}

std::optional<YcbcrRows> YcbcrRows::of(const heif_image* image, const heif_color_profile_nclx* colours)
{
    YcbcrRows rows;
    const heif_colorspace space = heif_image_get_colorspace(image);
    const heif_chroma chroma = heif_image_get_chroma_format(image);
    // The limit of 1 to 16 bits keeps the shifts by depth in row() defined and a sample within the
    // two bytes that sample() reads.
    const auto plane = [&](heif_channel channel, Plane& into) {
        int stride = 0;
        into.data = heif_image_get_plane_readonly(image, channel, &stride);
        into.stride = stride;
        into.bits = heif_image_get_bits_per_pixel_range(image, channel);
        return into.data != nullptr && into.bits >= 1 && into.bits <= 16;
    };
    // An RGB image has no Y channel, so its green plane tells the size.
    rows.width_ = heif_image_get_width(image, space == heif_colorspace_RGB ? heif_channel_G : heif_channel_Y);
    rows.height_ = heif_image_get_height(image, space == heif_colorspace_RGB ? heif_channel_G : heif_channel_Y);
    if (space == heif_colorspace_YCbCr && (chroma == heif_chroma_420 || chroma == heif_chroma_422 || chroma == heif_chroma_444)) {
        if (!plane(heif_channel_Y, rows.y_) || !plane(heif_channel_Cb, rows.cb_) || !plane(heif_channel_Cr, rows.cr_))
            return std::nullopt;
        const int sx = chroma == heif_chroma_444 ? 0 : 1, sy = chroma == heif_chroma_420 ? 1 : 0;
        rows.cb_.shiftX = rows.cr_.shiftX = sx;
        rows.cb_.shiftY = rows.cr_.shiftY = sy;
        // row() derives the range and the chroma midpoint from the luma depth alone, so chroma of
        // another depth cannot be taken.
        if (rows.cb_.bits != rows.y_.bits || rows.cr_.bits != rows.y_.bits)
            return std::nullopt;
    } else if ((space == heif_colorspace_monochrome || space == heif_colorspace_YCbCr) && chroma == heif_chroma_monochrome) {
        rows.kind_ = Kind::Gray;
        if (!plane(heif_channel_Y, rows.y_))
            return std::nullopt;
    } else if (space == heif_colorspace_RGB && chroma == heif_chroma_444) {
        // The three plane fields are reused: green in y_, blue in cb_ and red in cr_, the order
        // row() reads them back in.
        rows.kind_ = Kind::Rgb;
        if (!plane(heif_channel_G, rows.y_) || !plane(heif_channel_B, rows.cb_) || !plane(heif_channel_R, rows.cr_))
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Alpha is read at the same x and y as luma, so it must have the full size; its depth may
    // differ.
    if (heif_image_has_channel(image, heif_channel_Alpha)) {
        if (!plane(heif_channel_Alpha, rows.alpha_)
            || heif_image_get_width(image, heif_channel_Alpha) != rows.width_
            || heif_image_get_height(image, heif_channel_Alpha) != rows.height_)
            return std::nullopt;
        rows.premultiplied_ = heif_image_is_premultiplied_alpha(const_cast<heif_image*>(image));
    }
    // The matrix and range as libheif takes them: the image's nclx, else
    // BT.601 at full range.
    heif_color_profile_nclx* nclx = nullptr;
    int matrix = heif_matrix_coefficients_ITU_R_BT_601_6;
    // Colours given by the caller win over those in the image.
    if (colours) {
        matrix = colours->matrix_coefficients;
        rows.fullRange_ = colours->full_range_flag != 0;
    } else if (heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok && nclx) {
        matrix = nclx->matrix_coefficients;
        rows.fullRange_ = nclx->full_range_flag != 0;
        heif_nclx_color_profile_free(nclx);
    }
    // Gray and RGB need no matrix, so an unknown one refuses only YCbCr.
    if (rows.kind_ == Kind::YCbCr) {
        const auto k = coefficients(matrix);
        if (!k)
            return std::nullopt;
        rows.kr_ = k->first;
        rows.kb_ = k->second;
    }
    if (rows.width_ <= 0 || rows.height_ <= 0)
        return std::nullopt;
    // The table path in row() writes opaque pixels and indexes by byte, hence no alpha and exactly
    // 8 bits. Entries are already on the 0 to 255 scale: in limited range luma 16 gives 0 and 235
    // gives 255.
    if (rows.kind_ == Kind::YCbCr && rows.y_.bits == 8 && !rows.alpha_.data) {
        auto levels = std::make_shared<Levels>();
        const float lumaOffset = rows.fullRange_ ? 0 : 16, lumaRange = rows.fullRange_ ? 255 : 219;
        const float chromaRange = rows.fullRange_ ? 255 : 224;
        const float kr = rows.kr_, kb = rows.kb_, kg = 1 - kr - kb;
        for (int v = 0; v < 256; ++v) {
            const float chroma = (float(v) - 128) / chromaRange;
            levels->luma[v] = (float(v) - lumaOffset) / lumaRange * 255;
            levels->redFromCr[v] = 2 * (1 - kr) * chroma * 255;
            levels->blueFromCb[v] = 2 * (1 - kb) * chroma * 255;
            // Green is (Y - kr R - kb B) / kg with red and blue written out, which leaves Y plus
            // one term for each chroma. For BT.601 the factors are about -0.714 for Cr and -0.344
            // for Cb.
            levels->greenFromCr[v] = -kr * 2 * (1 - kr) * chroma / kg * 255;
            levels->greenFromCb[v] = -kb * 2 * (1 - kb) * chroma / kg * 255;
        }
        rows.levels_ = std::move(levels);
    }
    return rows;
}

// The caller keeps y and the columns from `from` to from + count - 1 inside the picture, and gives
// `out` room for count pixels; out[0] is column `from`.
void YcbcrRows::row(int y, int from, int count, std::uint32_t* out) const
{
    if (levels_) {
        const Levels& l = *levels_;
        const std::uint8_t* luma = y_.data + std::ptrdiff_t(y) * y_.stride;
        const std::uint8_t* cb = cb_.data + std::ptrdiff_t(y >> cb_.shiftY) * cb_.stride;
        const std::uint8_t* cr = cr_.data + std::ptrdiff_t(y >> cr_.shiftY) * cr_.stride;
        // Sums can leave the range: full-range BT.601 with Y and Cr both 255 gives red about 433,
        // held to 255. Clamping before the half is added keeps 255.5 truncating to 255.
        const auto level = [](float v) { return int(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
        for (int i = 0; i < count; ++i) {
            // One chroma column serves both planes, which of() gives equal shifts. Neighbouring
            // pixels share a sample without interpolation.
            const int x = from + i, c = x >> cb_.shiftX;
            const float base = l.luma[luma[x]];
            out[i] = qRgb(level(base + l.redFromCr[cr[c]]), level(base + l.greenFromCb[cb[c]] + l.greenFromCr[cr[c]]),
                          level(base + l.blueFromCb[cb[c]]));
        }
        return;
    }
    const float top = float((1 << y_.bits) - 1);
    const float half = float(1 << (y_.bits - 1));
    // Limited range: black at 16 and white at 235 (chroma 16 to 240), in
    // 8-bit terms, scaled to the depth.
    const float scale = std::ldexp(1.0f, y_.bits - 8);
    // At 10 bits the scale is 4, so limited black is 64 and white 64 + 876 = 940. RGB samples are
    // taken over the full range whatever the flag says.
    const float lumaOffset = fullRange_ || kind_ == Kind::Rgb ? 0 : 16 * scale;
    const float lumaRange = fullRange_ || kind_ == Kind::Rgb ? top : 219 * scale;
    const float chromaRange = fullRange_ ? top : 224 * scale;
    const float kg = 1 - kr_ - kb_;
    const float alphaTop = float((1 << alpha_.bits) - 1);
    // Rounded by adding a half: std::lround is a call per sample, a third
    // of a 12-megapixel photo's conversion.
    const auto level = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    for (int i = 0; i < count; ++i) {
        const int x = from + i;
        float r, g, b;
        const float luma = (float(y_.sample(x, y)) - lumaOffset) / lumaRange;
        if (kind_ == Kind::Gray) {
            r = g = b = luma;
        } else if (kind_ == Kind::Rgb) {
            g = luma;
            b = float(cb_.sample(x, y)) / top;
            r = float(cr_.sample(x, y)) / top;
        } else {
            const float cb = (float(cb_.sample(x, y)) - half) / chromaRange;
            const float cr = (float(cr_.sample(x, y)) - half) / chromaRange;
            r = luma + 2 * (1 - kr_) * cr;
            b = luma + 2 * (1 - kb_) * cb;
            // Red and blue enter here unclamped; clamping them first would shift green.
            g = (luma - kr_ * r - kb_ * b) / kg;
        }
        if (!alpha_.data) {
            out[i] = qRgb(int(level(r)), int(level(g)), int(level(b)));
            continue;
        }
        const std::uint32_t a = level(float(alpha_.sample(x, y)) / alphaTop);
        const QRgb straight = qRgba(int(level(r)), int(level(g)), int(level(b)), int(a));
        // Colours already multiplied are only capped at alpha, since a premultiplied channel may
        // not exceed it: red 103 with alpha 100 becomes 100. Straight ones are multiplied: red 200
        // with alpha 128 becomes 100.
        if (premultiplied_)
            out[i] = qRgba(std::min(qRed(straight), int(a)), std::min(qGreen(straight), int(a)),
                           std::min(qBlue(straight), int(a)), int(a));
        else
            out[i] = qPremultiply(straight);
    }
}

}  // namespace forms
