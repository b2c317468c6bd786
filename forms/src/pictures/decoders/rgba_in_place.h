// Pixels as the libraries give them (R, G, B, A bytes) turned into the
// runtime's own 32-bit form in the same memory, so that a decoded picture
// is never copied to change its form.
#pragma once

#include <QImage>
#include <QRgb>

#include <cstddef>
#include <cstring>

namespace forms {

// `rows` rows of `width` RGBA pixels, `stride` bytes apart, made RGB32
// (`opaque`) or premultiplied ARGB32 where they are.
inline void rgbaToQtInPlace(uchar* pixels, int width, int rows, std::size_t stride, bool opaque)
{
    for (int y = 0; y < rows; ++y) {
        uchar* row = pixels + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            uchar* p = row + std::size_t(x) * 4;
            const QRgb rgba = qRgba(p[0], p[1], p[2], opaque ? 255 : p[3]);
            const QRgb kept = opaque ? rgba : qPremultiply(rgba);
            std::memcpy(p, &kept, 4);
        }
    }
}

}  // namespace forms
