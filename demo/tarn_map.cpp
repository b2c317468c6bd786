// tarn1.pic: a 40x40 tide-pool depth map, 0 (dry rock) .. 9 (deepest), from
// overlapping elliptical basins plus a gentle ripple on the bottom.
#include "scenes.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "painting.h"

namespace demo {

QByteArray tarnMap()
{
    const int N = 40;
    const struct { double cx, cy, rx, ry, depth; } basins[] = {
        {15.5, 18.0, 11.0, 9.0, 1.0},
        {26.0, 25.0, 9.0, 10.0, 0.9},
        {30.0, 9.0, 5.5, 4.5, 0.6},
        {9.0, 31.0, 4.0, 5.0, 0.5},
    };
    QByteArray out;
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            double d = 0;
            for (const auto& b : basins) {
                const double dx = (x - b.cx) / b.rx, dy = (y - b.cy) / b.ry;
                // Each basin is a bowl, deepest at its centre, 0 on its ellipse and negative
                // outside; where basins overlap the deeper one wins.
                d = std::max(d, b.depth * (1.0 - (dx * dx + dy * dy)));
            }
            // Only wet cells ripple, so dry rock stays exactly 0.
            if (d > 0)
                d += 0.06 * std::sin(x * 0.9) * std::cos(y * 0.7);
            // The ripple can push a shallow cell below 0, which pow would turn into NaN, hence the
            // inner max. The exponent deepens the shallows: d = 0.25 gives 3, not 2.
            const int v = std::clamp(int(std::lround(9.0 * std::pow(std::max(d, 0.0), 0.7))), 0, 9);
            out += QByteArray::number(v);
            out += x + 1 < N ? ',' : '\n';
        }
    }
    return out;
}

}  // namespace demo
