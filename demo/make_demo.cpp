// make_demo: paints the demo backdrops and subject picture and writes the
// tide-pool map, all into the folder that plays drive x: for the viewers.
//
//   make_demo <out-dir> [--preview <png-dir>]
//
// Only QImage + QPainter are used, so no display or application object is
// needed. Everything is drawn from fixed numbers (no clock, no real randomness)
// so the files come out byte-identical on every run.

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// Tiny fixed-seed generator for scattering flowers and planks: reproducible
// everywhere, unlike std::uniform_*_distribution whose output is unspecified.
struct Lcg {
    std::uint32_t state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24);
    }
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }
};

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

struct Wave {
    double amp, freq, phase;
};

// A hill/mountain silhouette: wavy top edge at around baseY, filled down to
// `bottom`. Sampling every few pixels is plenty once antialiased.
QPainterPath ridge(double width, double baseY, std::initializer_list<Wave> waves,
                   double bottom)
{
    QPainterPath path(QPointF(-2, bottom));
    for (double x = -2; x <= width + 4; x += 3) {
        double y = baseY;
        for (const Wave& w : waves)
            y += w.amp * std::sin(w.freq * x + w.phase);
        path.lineTo(x, y);
    }
    path.lineTo(width + 4, bottom);
    path.closeSubpath();
    return path;
}

void cloud(QPainter& p, double cx, double cy, double s)
{
    // A few overlapping puffs, with a faint grey belly for volume.
    const struct { double dx, dy, rx, ry; } puffs[] = {
        {-46, 6, 30, 16}, {-18, -6, 30, 22}, {16, -10, 34, 26},
        {48, 2, 28, 17},  {0, 10, 60, 14},
    };
    p.setPen(Qt::NoPen);
    for (const auto& q : puffs) {
        p.setBrush(QColor(214, 220, 236, 150));
        p.drawEllipse(QPointF(cx + q.dx * s, cy + (q.dy + 4) * s), q.rx * s, q.ry * s);
    }
    for (const auto& q : puffs) {
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(cx + q.dx * s, cy + q.dy * s), q.rx * s, q.ry * s);
    }
}

void sunWithGlow(QPainter& p, QPointF c, double r, QColor core, QColor rim, QColor glow)
{
    QRadialGradient halo(c, r * 5);
    halo.setColorAt(0.0, glow);
    halo.setColorAt(0.35, withAlpha(glow, glow.alpha() / 3));
    halo.setColorAt(1.0, withAlpha(glow, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, r * 5, r * 5);

    QRadialGradient disc(c, r);
    disc.setColorAt(0.0, core);
    disc.setColorAt(0.8, core);
    disc.setColorAt(1.0, rim);
    p.setBrush(disc);
    p.drawEllipse(c, r, r);
}

void pine(QPainter& p, double x, double groundY, double h)
{
    const double w = h * 0.42;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 62, 40));
    p.drawRect(QRectF(x - h * 0.035, groundY - h * 0.2, h * 0.07, h * 0.2));
    // Three stacked tiers, lit from the right where the sun is.
    for (int i = 0; i < 3; ++i) {
        const double top = groundY - h + i * h * 0.22;
        const double base = top + h * 0.45;
        const double half = w * (0.55 + 0.22 * i) / 2 + w * 0.1;
        QPolygonF dark{{x, top}, {x - half, base}, {x, base - h * 0.04}};
        QPolygonF lit{{x, top}, {x + half, base}, {x, base - h * 0.04}};
        p.setBrush(QColor(34, 78, 52));
        p.drawPolygon(dark);
        p.setBrush(QColor(52, 108, 66));
        p.drawPolygon(lit);
    }
}

void roundTree(QPainter& p, double x, double groundY, double h)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 60, 30, 70));
    p.drawEllipse(QPointF(x - h * 0.15, groundY), h * 0.38, h * 0.07);

    p.setBrush(QColor(104, 72, 46));
    QPolygonF trunk{{x - h * 0.05, groundY}, {x + h * 0.05, groundY},
                    {x + h * 0.025, groundY - h * 0.5}, {x - h * 0.025, groundY - h * 0.5}};
    p.drawPolygon(trunk);

    const double r = h * 0.3;
    const QPointF crown(x, groundY - h * 0.66);
    const struct { double dx, dy, s; } blobs[] = {
        {-0.55, 0.25, 0.75}, {0.55, 0.2, 0.8}, {0, -0.3, 0.95}, {0, 0.3, 0.85},
    };
    for (const auto& b : blobs) {
        p.setBrush(QColor(58, 112, 48));
        p.drawEllipse(crown + QPointF(b.dx * r, b.dy * r), r * b.s, r * b.s);
    }
    // Sunlit highlights on the upper right of the crown.
    p.setBrush(QColor(112, 164, 72));
    p.drawEllipse(crown + QPointF(0.35 * r, -0.45 * r), r * 0.5, r * 0.42);
    p.drawEllipse(crown + QPointF(0.75 * r, 0.05 * r), r * 0.35, r * 0.3);
}

// ---------------------------------------------------------------------------
// p2.bmp — vantage's backdrop: a lake valley in late-afternoon light.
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

// ---------------------------------------------------------------------------
// p.bmp — glimpse's backdrop: a quiet gallery corner with spotlights
// on a deep red wall and a wooden floor; the middle of the wall stays free.
QImage paintGallery()
{
    const int S = 399;
    QImage img(S, S, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const double floorY = 300;

    QLinearGradient wall(0, 0, 0, floorY);
    wall.setColorAt(0.0, QColor(92, 28, 36));
    wall.setColorAt(1.0, QColor(130, 44, 50));
    p.fillRect(QRectF(0, 0, S, floorY), wall);

    // Ceiling trim.
    p.fillRect(QRectF(0, 0, S, 10), QColor(232, 226, 212));
    p.fillRect(QRectF(0, 10, S, 2), QColor(56, 16, 20));

    // A broad warm wash in the middle, then a soft cone under each spot.
    p.setPen(Qt::NoPen);
    QRadialGradient wash(QPointF(200, 150), 200);
    wash.setColorAt(0.0, QColor(255, 240, 210, 70));
    wash.setColorAt(1.0, QColor(255, 240, 210, 0));
    p.setBrush(wash);
    p.drawRect(QRectF(0, 12, S, floorY - 12));
    for (double x : {70.0, 200.0, 329.0}) {
        QRadialGradient cone(QPointF(x, 120), 120, QPointF(x, 36));
        cone.setColorAt(0.0, QColor(255, 246, 224, 130));
        cone.setColorAt(0.6, QColor(255, 240, 210, 40));
        cone.setColorAt(1.0, QColor(255, 240, 210, 0));
        p.setBrush(cone);
        p.drawRect(QRectF(0, 12, S, floorY - 12));
    }
    // Spot fittings on a track.
    p.fillRect(QRectF(20, 12, S - 40, 4), QColor(40, 40, 42));
    for (double x : {70.0, 200.0, 329.0}) {
        p.setBrush(QColor(28, 28, 30));
        QPolygonF can{{x - 5, 16}, {x + 5, 16}, {x + 9, 32}, {x - 9, 32}};
        p.drawPolygon(can);
        p.setBrush(QColor(255, 244, 210));
        p.drawEllipse(QPointF(x, 32), 8, 2.5);
    }

    // Picture rail.
    p.fillRect(QRectF(0, 52, S, 3), QColor(196, 184, 156));
    p.fillRect(QRectF(0, 55, S, 1), QColor(56, 16, 20));

    // Wainscot panels along the lower wall.
    const double dadoY = 226;
    p.fillRect(QRectF(0, dadoY, S, floorY - dadoY), QColor(96, 30, 36));
    p.fillRect(QRectF(0, dadoY - 4, S, 5), QColor(216, 206, 184));
    p.fillRect(QRectF(0, dadoY + 1, S, 2), QColor(50, 14, 18));
    for (int i = 0; i < 5; ++i) {
        const QRectF panel(12 + i * 77, dadoY + 14, 66, floorY - dadoY - 32);
        p.setPen(QPen(QColor(58, 16, 22), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(panel);
        p.setPen(QPen(QColor(150, 70, 72), 1));
        p.drawLine(panel.bottomLeft() + QPointF(1, 2), panel.bottomRight() + QPointF(1, 2));
        p.drawLine(panel.topRight() + QPointF(2, 1), panel.bottomRight() + QPointF(2, 1));
    }
    p.setPen(Qt::NoPen);

    // Skirting board.
    p.fillRect(QRectF(0, floorY - 12, S, 12), QColor(226, 218, 200));
    p.fillRect(QRectF(0, floorY - 12, S, 2), QColor(248, 242, 228));

    // Oak floor: planks converge on a vanishing point above the room centre.
    QLinearGradient fl(0, floorY, 0, S);
    fl.setColorAt(0.0, QColor(118, 78, 46));
    fl.setColorAt(1.0, QColor(170, 118, 70));
    p.fillRect(QRectF(0, floorY, S, S - floorY), fl);
    const QPointF vp(200, 120);
    Lcg rng{7u};
    for (int i = -14; i <= 14; ++i) {
        const double xb = 200 + i * 34;
        const double t = (floorY - vp.y()) / (S - vp.y());
        const double xt = vp.x() + (xb - vp.x()) * t;
        const double xb2 = xb + 34, xt2 = vp.x() + (xb2 - vp.x()) * t;
        // Each plank gets its own slight tone so the floor doesn't look flat.
        const int shade = int(rng.range(-14, 14));
        p.setBrush(shade < 0 ? QColor(40, 20, 0, -shade * 3) : QColor(255, 220, 170, shade * 2));
        p.drawPolygon(QPolygonF{{xt, floorY}, {xt2, floorY}, {xb2, double(S)}, {xb, double(S)}});
        p.setPen(QPen(QColor(70, 44, 24, 150), 1));
        p.drawLine(QPointF(xt, floorY), QPointF(xb, S));
        p.setPen(Qt::NoPen);
    }
    // Light from the spots reflected on the polished floor.
    QRadialGradient sheen(QPointF(200, 330), 150);
    sheen.setColorAt(0.0, QColor(255, 230, 190, 80));
    sheen.setColorAt(1.0, QColor(255, 230, 190, 0));
    p.save();
    p.scale(1.0, 0.45);
    p.setBrush(sheen);
    p.drawEllipse(QPointF(200, 330), 150, 150);
    p.restore();
    // Shadow line under the skirting.
    QLinearGradient sh(0, floorY, 0, floorY + 10);
    sh.setColorAt(0.0, QColor(0, 0, 0, 90));
    sh.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, floorY, S, 10), sh);

    // Potted fig in the left corner.
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(QPointF(50, 352), 34, 7);
    QPolygonF pot{{26, 302}, {74, 302}, {66, 352}, {34, 352}};
    QLinearGradient pg(26, 0, 74, 0);
    pg.setColorAt(0.0, QColor(176, 96, 62));
    pg.setColorAt(0.6, QColor(214, 132, 86));
    pg.setColorAt(1.0, QColor(150, 78, 50));
    p.setBrush(pg);
    p.drawPolygon(pot);
    p.setBrush(QColor(196, 114, 74));
    p.drawRect(QRectF(22, 296, 56, 9));
    p.setPen(QPen(QColor(92, 66, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 298), QPointF(48, 220));
    p.drawLine(QPointF(49, 250), QPointF(30, 226));
    p.drawLine(QPointF(49, 240), QPointF(68, 214));
    p.setPen(Qt::NoPen);
    const struct { double x, y, a; } leaves[] = {
        {28, 222, -40}, {20, 236, -70}, {38, 206, -20}, {50, 196, 0},
        {62, 204, 25},  {72, 214, 50},  {80, 230, 75},  {44, 232, -30},
        {58, 226, 30},  {34, 250, -60}, {66, 244, 60},  {52, 212, 10},
    };
    for (int i = 0; i < int(std::size(leaves)); ++i) {
        const auto& l = leaves[i];
        p.save();
        p.translate(l.x, l.y);
        p.rotate(l.a);
        p.setBrush(i % 2 ? QColor(46, 110, 56) : QColor(70, 140, 70));
        p.drawEllipse(QPointF(0, 0), 7, 13);
        p.restore();
    }

    // Low bench on the right, seen almost side-on.
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(QPointF(320, 372), 70, 8);
    p.setBrush(QColor(44, 32, 24));
    p.drawRect(QRectF(266, 336, 7, 34));
    p.drawRect(QRectF(366, 336, 7, 34));
    p.setBrush(QColor(60, 44, 32));
    p.drawRect(QRectF(282, 336, 5, 26));
    p.drawRect(QRectF(352, 336, 5, 26));
    QLinearGradient seat(0, 326, 0, 338);
    seat.setColorAt(0.0, QColor(196, 150, 100));
    seat.setColorAt(1.0, QColor(132, 92, 58));
    p.setBrush(seat);
    p.drawRoundedRect(QRectF(256, 326, 128, 12), 2, 2);
    p.end();
    return img;
}

// ---------------------------------------------------------------------------
// b.bmp — the subject: a sailboat at sunset in a bevelled gilt frame. Bold
// shapes and strong contrast so it still reads when shrunk to an icon.
void paintSunsetSea(QPainter& p, const QRectF& r)
{
    const double hz = r.top() + r.height() * 0.62;

    QLinearGradient sky(0, r.top(), 0, hz);
    sky.setColorAt(0.0, QColor(58, 40, 96));
    sky.setColorAt(0.4, QColor(176, 70, 118));
    sky.setColorAt(0.75, QColor(244, 132, 74));
    sky.setColorAt(1.0, QColor(255, 206, 112));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), hz - r.top()), sky);

    // Streaks of lit cloud.
    p.setPen(Qt::NoPen);
    const struct { double x, y, w, h; int a; } streaks[] = {
        {0.08, 0.16, 0.46, 0.030, 120}, {0.50, 0.24, 0.44, 0.026, 100},
        {0.14, 0.34, 0.34, 0.022, 110}, {0.60, 0.42, 0.30, 0.020, 120},
    };
    for (const auto& s : streaks) {
        p.setBrush(QColor(255, 190, 150, s.a));
        p.drawRoundedRect(QRectF(r.left() + s.x * r.width(), r.top() + s.y * r.height(),
                                 s.w * r.width(), s.h * r.height()),
                          3, 3);
    }

    // Setting sun, half sunk.
    const QPointF sun(r.left() + r.width() * 0.6, hz);
    const double sr = r.width() * 0.16;
    p.save();
    p.setClipRect(QRectF(r.left(), r.top(), r.width(), hz - r.top()));
    sunWithGlow(p, sun, sr, QColor(255, 244, 196), QColor(255, 196, 96),
                QColor(255, 200, 120, 150));
    p.restore();

    QLinearGradient sea(0, hz, 0, r.bottom());
    sea.setColorAt(0.0, QColor(132, 64, 104));
    sea.setColorAt(0.3, QColor(74, 50, 98));
    sea.setColorAt(1.0, QColor(28, 30, 66));
    p.fillRect(QRectF(r.left(), hz, r.width(), r.bottom() - hz), sea);

    // Sun path on the water: golden dashes thinning out toward us.
    p.setBrush(QColor(255, 212, 120, 220));
    const int rows = 10;
    for (int i = 0; i < rows; ++i) {
        const double y = hz + 3 + i * (r.bottom() - hz - 6) / rows;
        const double half = sr * (1.0 - i * 0.06) * (i % 2 ? 0.7 : 1.0);
        const double shift = std::sin(i * 2.3) * sr * 0.15;
        p.drawRoundedRect(QRectF(sun.x() - half + shift, y, half * 2, 2.6), 1.3, 1.3);
    }
    // Crests of small waves.
    p.setPen(QPen(QColor(200, 120, 150, 110), 1.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 8; ++i) {
        const double y = hz + 8 + i * 8.0;
        const double x = r.left() + 8 + std::fmod(i * 53.0, r.width() - 40);
        p.drawLine(QPointF(x, y), QPointF(x + 14 + i % 3 * 5, y));
    }
    p.setPen(Qt::NoPen);

    // Sailboat silhouette just left of the sun.
    const QColor ink(30, 22, 44);
    const double bx = r.left() + r.width() * 0.36, by = hz + r.height() * 0.08;
    const double u = r.width() / 100.0;
    QPainterPath hull(QPointF(bx - 18 * u, by - 4 * u));
    hull.lineTo(bx + 20 * u, by - 4 * u);
    hull.quadTo(bx + 14 * u, by + 2 * u, bx + 10 * u, by + 2 * u);
    hull.lineTo(bx - 12 * u, by + 2 * u);
    hull.closeSubpath();
    p.setBrush(ink);
    p.drawPath(hull);
    p.fillRect(QRectF(bx - 0.7 * u, by - 48 * u, 1.4 * u, 44 * u), ink);
    QPolygonF main{{bx - 1.5 * u, by - 46 * u}, {bx - 1.5 * u, by - 6 * u}, {bx - 20 * u, by - 6 * u}};
    QPolygonF jib{{bx + 1.5 * u, by - 42 * u}, {bx + 1.5 * u, by - 6 * u}, {bx + 17 * u, by - 6 * u}};
    // Sails catch a little warm light so they are not a flat black blob.
    QLinearGradient sail(bx - 20 * u, 0, bx + 17 * u, 0);
    sail.setColorAt(0.0, QColor(56, 34, 64));
    sail.setColorAt(1.0, QColor(96, 52, 70));
    p.setBrush(sail);
    p.drawPolygon(main);
    p.drawPolygon(jib);
    // Its reflection, broken by ripples.
    p.setBrush(QColor(30, 22, 44, 110));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(bx - (12 - i * 3) * u, by + (4 + i * 3.5) * u, (22 - i * 5) * u, 1.6 * u));

    // Gulls.
    p.setPen(QPen(ink, std::max(1.2, u * 0.9), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const struct { double x, y, s; } gulls[] = {{0.2, 0.22, 1.0}, {0.28, 0.28, 0.75}, {0.78, 0.16, 0.85}};
    for (const auto& g : gulls) {
        const QPointF c(r.left() + g.x * r.width(), r.top() + g.y * r.height());
        const double s = 5 * u * g.s;
        QPainterPath v(c + QPointF(-s, -s * 0.3));
        v.quadTo(c + QPointF(-s * 0.5, -s * 0.7), c);
        v.quadTo(c + QPointF(s * 0.5, -s * 0.7), c + QPointF(s, -s * 0.3));
        p.drawPath(v);
    }
    p.setPen(Qt::NoPen);

    // Soft vignette like an old varnished canvas.
    QRadialGradient vig(r.center(), r.width() * 0.75);
    vig.setColorAt(0.6, QColor(0, 0, 0, 0));
    vig.setColorAt(1.0, QColor(20, 10, 0, 90));
    p.fillRect(r, vig);
}

QImage paintFramedPicture()
{
    const int S = 256;
    QImage img(S, S, QImage::Format_RGB32);
    img.fill(QColor(40, 26, 12));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const double outer = 0, frame = 30;
    const QRectF inner(frame, frame, S - 2 * frame, S - 2 * frame);
    const QRectF picture = inner.adjusted(4, 4, -4, -4);

    paintSunsetSea(p, picture);

    // Frame moulding: four mitred strips, each with a cross-profile gradient
    // (outer lip, hollow, bright bead, inner slope). Light comes from the top
    // left, so the top and left strips are brighter.
    const struct {
        QPolygonF poly;
        QPointF from, to;
        double light;
    } sides[] = {
        {{{outer, outer}, {S - outer, outer}, {S - frame, frame}, {frame, frame}},
         {0, outer}, {0, frame}, 1.12},
        {{{outer, outer}, {frame, frame}, {frame, S - frame}, {outer, S - outer}},
         {outer, 0}, {frame, 0}, 1.0},
        {{{S - outer, outer}, {S - outer, S - outer}, {S - frame, S - frame}, {S - frame, frame}},
         {S - outer, 0}, {S - frame, 0}, 0.78},
        {{{outer, S - outer}, {frame, S - frame}, {S - frame, S - frame}, {S - outer, S - outer}},
         {0, S - outer}, {0, S - frame}, 0.68},
    };
    const struct { double at; QColor c; } profile[] = {
        {0.00, QColor(96, 64, 18)},   {0.08, QColor(236, 196, 98)},
        {0.20, QColor(200, 150, 52)}, {0.36, QColor(128, 86, 24)},
        {0.50, QColor(178, 128, 40)}, {0.60, QColor(252, 226, 140)},
        {0.70, QColor(214, 166, 64)}, {0.86, QColor(150, 104, 32)},
        {1.00, QColor(88, 58, 16)},
    };
    for (const auto& s : sides) {
        QLinearGradient g(s.from, s.to);
        for (const auto& st : profile) {
            const QColor c = s.light >= 1.0 ? mix(st.c, Qt::white, s.light - 1.0)
                                            : mix(Qt::black, st.c, s.light);
            g.setColorAt(st.at, c);
        }
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawPolygon(s.poly);
    }

    // Beads running along the bright ridge, catching light on one side.
    const double beadInset = frame * 0.6;
    const double span = S - 2 * beadInset;
    const int beads = 22;
    for (int i = 0; i <= beads; ++i) {
        const double t = beadInset + span * i / beads;
        const QPointF spots[] = {{t, beadInset}, {beadInset, t}, {t, S - beadInset}, {S - beadInset, t}};
        for (const QPointF& c : spots) {
            p.setBrush(QColor(120, 80, 20, 150));
            p.drawEllipse(c + QPointF(0.5, 0.5), 1.9, 1.9);
            p.setBrush(QColor(255, 240, 180, 200));
            p.drawEllipse(c - QPointF(0.4, 0.4), 1.1, 1.1);
        }
    }

    // Mitre joints.
    p.setPen(QPen(QColor(70, 44, 10, 160), 1));
    p.drawLine(QPointF(outer, outer), QPointF(frame, frame));
    p.drawLine(QPointF(S - outer, outer), QPointF(S - frame, frame));
    p.drawLine(QPointF(outer, S - outer), QPointF(frame, S - frame));
    p.drawLine(QPointF(S - outer, S - outer), QPointF(S - frame, S - frame));

    // Thin dark slip between moulding and canvas, then a gold fillet.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(46, 30, 10), 4));
    p.drawRect(inner.adjusted(2, 2, -2, -2));
    p.setPen(QPen(QColor(232, 196, 110), 1));
    p.drawRect(picture.adjusted(-0.5, -0.5, 0.5, 0.5));

    // The frame casts a small shadow onto the top and left of the canvas.
    p.setPen(Qt::NoPen);
    QLinearGradient topShadow(0, picture.top(), 0, picture.top() + 6);
    topShadow.setColorAt(0.0, QColor(0, 0, 0, 110));
    topShadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(picture.left(), picture.top(), picture.width(), 6), topShadow);
    QLinearGradient leftShadow(picture.left(), 0, picture.left() + 5, 0);
    leftShadow.setColorAt(0.0, QColor(0, 0, 0, 90));
    leftShadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(picture.left(), picture.top(), 5, picture.height()), leftShadow);

    // Crisp outer edge so the frame stays defined when scaled down.
    p.setPen(QPen(QColor(60, 38, 8), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, S - 1, S - 1));
    p.end();
    return img;
}

// ---------------------------------------------------------------------------
// tarn1.pic — a 40x40 tide-pool depth map, 0 (dry rock) .. 9 (deepest),
// from overlapping elliptical basins plus a gentle ripple on the bottom.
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
                d = std::max(d, b.depth * (1.0 - (dx * dx + dy * dy)));
            }
            if (d > 0)
                d += 0.06 * std::sin(x * 0.9) * std::cos(y * 0.7);
            const int v = std::clamp(int(std::lround(9.0 * std::pow(std::max(d, 0.0), 0.7))), 0, 9);
            out += QByteArray::number(v);
            out += x + 1 < N ? ',' : '\n';
        }
    }
    return out;
}

// ---------------------------------------------------------------------------

[[noreturn]] void fail(const QString& what, const QString& path)
{
    std::fprintf(stderr, "make_demo: %s: %s\n", qPrintable(what),
                 qPrintable(QDir::toNativeSeparators(path)));
    std::exit(1);
}

void ensureDir(const QString& dir)
{
    if (!QDir().mkpath(dir))
        fail(QStringLiteral("cannot create folder"), dir);
}

void writeBmp(const QImage& picture, const QString& path, const QString& previewDir)
{
    ensureDir(QFileInfo(path).absolutePath());
    // RGB888 makes Qt write a plain 24-bit BMP, which is what the viewers expect.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (!rgb.save(path, "BMP"))
        fail(QStringLiteral("cannot write"), path);

    // Read it back so a truncated or odd file is caught here, not in a viewer.
    QImageReader reader(path, "BMP");
    const QImage check = reader.read();
    if (check.isNull() || check.size() != picture.size())
        fail(QStringLiteral("written file does not read back correctly"), path);

    if (!previewDir.isEmpty()) {
        ensureDir(previewDir);
        const QString png = previewDir + '/' + QFileInfo(path).completeBaseName() + ".png";
        if (!rgb.save(png, "PNG"))
            fail(QStringLiteral("cannot write preview"), png);
    }
}

void writeText(const QByteArray& text, const QString& path)
{
    ensureDir(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()
        || !f.flush())
        fail(QStringLiteral("cannot write"), path);
}

} // namespace

int main(int argc, char** argv)
{
    QString outDir, previewDir;
    int subjectSize = 0;  // a larger subject, for benchmarks
    bool usageError = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (arg == QLatin1String("--preview") && i + 1 < argc)
            previewDir = QFile::decodeName(argv[++i]);
        else if (arg == QLatin1String("--subject-size") && i + 1 < argc)
            subjectSize = std::atoi(argv[++i]);
        else if (outDir.isEmpty() && !arg.startsWith(QLatin1Char('-')))
            outDir = arg;
        else
            usageError = true;
    }
    if (usageError || outDir.isEmpty()) {
        std::fprintf(stderr, "usage: make_demo <out-dir> [--preview <png-dir>] [--subject-size <pixels>]\n");
        return 2;
    }

    // A benchmark subject may be larger than Qt reads back by default.
    QImageReader::setAllocationLimit(1024);
    ensureDir(outDir);
    writeBmp(paintLandscape(), outDir + "/p2.bmp", previewDir);
    writeBmp(paintGallery(), outDir + "/p.bmp", previewDir);
    QImage subject = paintFramedPicture();
    if (subjectSize > 0)
        subject = subject.scaled(subjectSize, subjectSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    writeBmp(subject, outDir + "/b.bmp", previewDir);
    writeText(tarnMap(), outDir + QString::fromUtf8("/Игровые проекты/Rockpool/library/tarn1.pic"));
    return 0;
}
