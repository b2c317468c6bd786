// p2.bmp, vantage's backdrop: a lake valley in late-afternoon light.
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

QImage paintLandscape()
{
    const int W = 761, H = 521;
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const double horizon = 318;

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0.0, QColor(46, 92, 168));
    sky.setColorAt(0.45, QColor(120, 170, 222));
    sky.setColorAt(0.8, QColor(236, 214, 190));
    sky.setColorAt(1.0, QColor(250, 226, 178));
    p.fillRect(QRectF(0, 0, W, horizon + 40), sky);

    sunWithGlow(p, {548, 196}, 30, QColor(255, 250, 226), QColor(255, 222, 140),
                QColor(255, 236, 180, 170));

    cloud(p, 140, 86, 1.1);
    cloud(p, 392, 52, 0.8);
    cloud(p, 668, 112, 0.7);

    // Far mountains: a jagged range hazed to blue, with snow on the high peaks
    // and shaded faces turned away from the sun.
    p.setPen(Qt::NoPen);
    const QPointF range[] = {
        {-2, 262}, {40, 242}, {92, 252}, {150, 222}, {196, 238}, {262, 184},
        {300, 206}, {352, 160}, {408, 214}, {446, 196}, {492, 236}, {560, 230},
        {622, 204}, {676, 236}, {720, 226}, {763, 240},
    };
    QPainterPath mountains(QPointF(-2, horizon + 10));
    for (const QPointF& pt : range)
        mountains.lineTo(pt);
    mountains.lineTo(763, horizon + 10);
    mountains.closeSubpath();
    QLinearGradient haze(0, 160, 0, horizon);
    haze.setColorAt(0.0, QColor(132, 152, 196));
    haze.setColorAt(1.0, QColor(190, 196, 214));
    p.setBrush(haze);
    p.drawPath(mountains);
    p.save();
    p.setClipPath(mountains);
    for (int i = 1; i + 1 < int(std::size(range)); ++i) {
        const QPointF top = range[i];
        if (top.y() > range[i - 1].y() || top.y() > range[i + 1].y())
            continue; // not a peak
        // Shadow on the left flank (the sun is to the right), bounded by a
        // crooked ridge line running down from the peak.
        p.setBrush(QColor(60, 70, 120, 45));
        p.drawPolygon(QPolygonF{top, range[i - 1], {range[i - 1].x(), horizon + 10},
                                {top.x() + 16, horizon + 10}, {top.x() - 6, top.y() + 58},
                                {top.x() + 8, top.y() + 28}});
        if (top.y() > 215)
            continue; // too low for snow
        const double d = (215 - top.y()) * 0.55 + 8;
        p.setBrush(QColor(246, 248, 252));
        p.drawPolygon(QPolygonF{{top.x() - 60, top.y() - 10}, {top.x() + 60, top.y() - 10},
                                {top.x() + d * 1.4, top.y() + d}, {top.x() + d * 0.6, top.y() + d * 0.7},
                                {top.x() + d * 0.1, top.y() + d * 1.1}, {top.x() - d * 0.5, top.y() + d * 0.75},
                                {top.x() - d * 1.4, top.y() + d}});
    }
    p.restore();
    p.setBrush(QColor(122, 150, 170));
    p.drawPath(ridge(W, 280, {{18, 0.017, 2.2}, {8, 0.047, 0.7}, {3, 0.13, 1.1}}, H));
    p.setBrush(QColor(104, 140, 128));
    p.drawPath(ridge(W, 304, {{10, 0.021, 4.0}, {5, 0.06, 2.5}}, H));

    // The lake: a band of mirrored sky, later framed by the near hills.
    const double lakeTop = horizon;
    QLinearGradient water(0, lakeTop, 0, 420);
    water.setColorAt(0.0, QColor(236, 222, 196));
    water.setColorAt(0.15, QColor(150, 186, 214));
    water.setColorAt(1.0, QColor(64, 112, 160));
    p.fillRect(QRectF(0, lakeTop, W, H - lakeTop), water);
    // Glitter under the sun, narrowing toward us.
    p.setBrush(QColor(255, 246, 214, 190));
    for (int i = 0; i < 14; ++i) {
        const double y = lakeTop + 5 + i * 6.5;
        const double half = 38 - i * 2.2 + (i % 3) * 4;
        const double shift = std::sin(i * 1.7) * 6;
        p.drawRoundedRect(QRectF(548 - half + shift, y, half * 2, 2.2), 1, 1);
    }
    // Soft ripple lines across the water.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.2));
    for (int i = 0; i < 9; ++i) {
        const double y = lakeTop + 12 + i * 10;
        const double x = 60 + std::fmod(i * 173.0, 560.0);
        p.drawLine(QPointF(x, y), QPointF(x + 40 + (i % 4) * 12, y));
    }
    p.setPen(Qt::NoPen);

    // Left wooded hill running down into the water.
    QPainterPath leftHill(QPointF(0, H));
    leftHill.lineTo(0, 262);
    leftHill.cubicTo(110, 250, 200, 290, 260, 330);
    leftHill.cubicTo(300, 356, 330, 386, 300, 420);
    leftHill.lineTo(0, 440);
    leftHill.closeSubpath();
    QLinearGradient lh(0, 250, 0, 420);
    lh.setColorAt(0.0, QColor(78, 128, 70));
    lh.setColorAt(1.0, QColor(48, 94, 52));
    p.setBrush(lh);
    p.drawPath(leftHill);

    // Right meadow hill, sunnier.
    QPainterPath rightHill(QPointF(W, H));
    rightHill.lineTo(W, 286);
    rightHill.cubicTo(680, 290, 610, 320, 560, 352);
    rightHill.cubicTo(510, 384, 470, 398, 420, 412);
    rightHill.lineTo(W, 460);
    rightHill.closeSubpath();
    QLinearGradient rh(0, 286, 0, 430);
    rh.setColorAt(0.0, QColor(136, 176, 84));
    rh.setColorAt(1.0, QColor(96, 146, 66));
    p.setBrush(rh);
    p.drawPath(rightHill);

    // Foreground meadow closing the lake's near shore.
    QPainterPath meadow(QPointF(-2, H));
    meadow.lineTo(-2, 428);
    meadow.cubicTo(150, 404, 300, 398, 400, 404);
    meadow.cubicTo(520, 410, 640, 420, W + 2, 400);
    meadow.lineTo(W + 2, H);
    meadow.closeSubpath();
    QLinearGradient mg(0, 398, 0, H);
    mg.setColorAt(0.0, QColor(128, 172, 78));
    mg.setColorAt(1.0, QColor(76, 128, 54));
    p.setBrush(mg);
    p.drawPath(meadow);

    // Narrow beach where the meadow meets the water.
    p.setPen(QPen(QColor(222, 204, 160), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath shore(QPointF(250, 404));
    shore.cubicTo(320, 398, 380, 400, 420, 404);
    p.drawPath(shore);
    p.setPen(Qt::NoPen);

    // A sandy path winding from the bottom edge down to the shore.
    QPainterPath path(QPointF(250, H + 2));
    path.cubicTo(330, 480, 270, 450, 330, 428);
    path.cubicTo(360, 416, 372, 410, 376, 404);
    path.lineTo(384, 405);
    path.cubicTo(388, 414, 380, 428, 362, 440);
    path.cubicTo(320, 470, 420, 490, 430, H + 2);
    path.closeSubpath();
    QLinearGradient pg(0, 404, 0, H);
    pg.setColorAt(0.0, QColor(226, 206, 156));
    pg.setColorAt(1.0, QColor(196, 164, 112));
    p.setBrush(pg);
    p.drawPath(path);

    // Pines on the left hill, smaller as they recede up the slope.
    const struct { double x, y, h; } pines[] = {
        {30, 300, 74},  {62, 292, 60},  {96, 288, 52}, {128, 292, 46},
        {160, 300, 40}, {46, 338, 96},  {100, 352, 84}, {150, 356, 70},
        {200, 350, 54}, {236, 366, 44},
    };
    for (const auto& t : pines)
        pine(p, t.x, t.y, t.h);

    // Broadleaf trees on the near meadow, right of the path.
    roundTree(p, 560, 448, 120);
    roundTree(p, 640, 436, 96);
    roundTree(p, 700, 462, 140);
    roundTree(p, 90, 470, 110);

    // Scattered wildflowers in the grass.
    Lcg rng{20240611u};
    const QColor petals[] = {QColor(250, 250, 240), QColor(252, 214, 70),
                             QColor(236, 120, 150), QColor(170, 140, 230)};
    for (int i = 0; i < 170; ++i) {
        const double x = rng.range(0, W);
        const double y = rng.range(440, H);
        const QColor c = petals[int(rng.next() * 4) % 4];
        const double onPath = std::abs(x - (340 + (y - 460) * 0.4));
        if (onPath < 60)
            continue;
        const double r = 1.2 + (y - 440) / 60.0;
        p.setBrush(c);
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // Two birds over the lake.
    p.setPen(QPen(QColor(50, 56, 70), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (const QPointF b : {QPointF(420, 150), QPointF(446, 168)}) {
        QPainterPath v(b + QPointF(-8, -3));
        v.quadTo(b + QPointF(-4, -6), b);
        v.quadTo(b + QPointF(4, -6), b + QPointF(8, -3));
        p.drawPath(v);
    }
    p.end();
    return img;
}

}  // namespace demo
