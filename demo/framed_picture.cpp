// b.bmp, the subject: a sailboat at sunset in a bevelled gilt frame. Bold
// shapes and strong contrast so it still reads when shrunk to an icon.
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

namespace {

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

}  // namespace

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

}  // namespace demo
