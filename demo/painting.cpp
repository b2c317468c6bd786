/*
 * Paints the pieces of an outdoor scene: hills, clouds, the sun and trees. The colour helpers and
 * the silhouette builder return values, while the shape painters draw straight onto the caller's
 * painter. Those painters switch the pen off and leave their last brush set, so a caller that
 * strokes lines afterwards sets its own pen. Later fills cover earlier ones, so drawing order
 * matters.
 */
#include "painting.h"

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

namespace demo {

// Linear in every channel, alpha included: t = 0 gives a and 1 gives b; t is not clamped.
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

// A hill/mountain silhouette: wavy top edge at around baseY, filled down to
// `bottom`. Sampling every few pixels is plenty once antialiased.
QPainterPath ridge(double width, double baseY, std::initializer_list<Wave> waves,
                   double bottom)
{
    QPainterPath path(QPointF(-2, bottom));
    // Both ends overshoot the picture so that the upright sides stay out of view: for a width of
    // 761 the last sample is at 763 and the closing corner at 765.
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
    // A separate pass, so that no grey puff covers a white one; the grey ellipses sit 4 * s lower
    // and peep out below.
    for (const auto& q : puffs) {
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(cx + q.dx * s, cy + q.dy * s), q.rx * s, q.ry * s);
    }
}

void sunWithGlow(QPainter& p, QPointF c, double r, QColor core, QColor rim, QColor glow)
{
    QRadialGradient halo(c, r * 5);
    halo.setColorAt(0.0, glow);
    // A glow alpha of 170 has dropped to 56 here and reaches 0 at the edge, so the halo ends
    // without a visible rim.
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
        // For h = 100 the tiers span heights 100 to 55, 78 to 33 and 56 to 11, so each overlaps
        // the one above and the last hides the trunk's top at 20.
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

    // For h = 100 the crown is centred 66 above the ground and its blobs reach down to 31.5,
    // covering the trunk's top at 50.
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

}  // namespace demo
