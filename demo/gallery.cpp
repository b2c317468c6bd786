// p.bmp, glimpse's backdrop: a quiet gallery corner with spotlights on a deep
// red wall and a wooden floor; the middle of the wall stays free.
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

// Draws a 399 by 399 pixel room from back to front and returns it as an image: wall and light
// first, then rail, panels and floor, then plant and bench. Each step paints over the earlier
// ones, so the order of statements is the depth order. All steps share one painter and its pen and
// brush. Filled shapes count on the pen being off, so a step that sets a pen for lines turns it
// off again before the next fill.
QImage paintGallery()
{
    const int S = 399;
    // The image starts with undefined pixels and is not cleared. The opaque wall (y 0 to 300) and
    // floor (y 300 to 399) cover it completely, so a change to either must not leave a gap.
    QImage img(S, S, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Wall, panels, skirting and planks follow this edge, but lamps, plant and bench use fixed
    // pixel positions and would have to be moved by hand.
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
        // The circle is centred at y 120 but its focal point is at y 36, just under the lamp
        // mouth, so the light is brightest there and stretches downwards. Past the radius the last
        // stop, with alpha 0, carries on, so filling the whole wall leaves no visible edge.
        QRadialGradient cone(QPointF(x, 120), 120, QPointF(x, 36));
        cone.setColorAt(0.0, QColor(255, 246, 224, 130));
        cone.setColorAt(0.6, QColor(255, 240, 210, 40));
        cone.setColorAt(1.0, QColor(255, 240, 210, 0));
        p.setBrush(cone);
        p.drawRect(QRectF(0, 12, S, floorY - 12));
    }
    // Spot fittings on a track.
    p.fillRect(QRectF(20, 12, S - 40, 4), QColor(40, 40, 42));
    // These x positions repeat those of the light cones above; change both lists together.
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
        // Panels are 66 wide at a step of 77, which leaves gaps of 11; the last one spans x 320 to
        // 386.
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
        // Fraction of the way from the vanishing point to the bottom edge at which the floor
        // begins: 180 / 279, about 0.645. A plank 34 wide at the bottom is thus about 22 wide at
        // the wall. With i from -14 to 14 the back edge runs from about -107 to 529, wider than
        // the image.
        const double t = (floorY - vp.y()) / (S - vp.y());
        const double xt = vp.x() + (xb - vp.x()) * t;
        const double xb2 = xb + 34, xt2 = vp.x() + (xb2 - vp.x()) * t;
        // Each plank gets its own slight tone so the floor doesn't look flat.
        const int shade = int(rng.range(-14, 14));
        // The sign picks a dark or a light tint and the size sets its alpha: -10 gives dark at 30,
        // 10 gives light at 20. Negating the dark case keeps alpha from going below zero.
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
        // Moving before rotating turns the leaf about its own centre; the other way round, the
        // angle would swing its position about the image corner. Save and restore stop the
        // transforms from adding up.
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
    // The back legs are set inwards and end at y 362 instead of 370, which makes them look farther
    // away.
    p.drawRect(QRectF(282, 336, 5, 26));
    p.drawRect(QRectF(352, 336, 5, 26));
    QLinearGradient seat(0, 326, 0, 338);
    seat.setColorAt(0.0, QColor(196, 150, 100));
    seat.setColorAt(1.0, QColor(132, 92, 58));
    p.setBrush(seat);
    // Drawn last so that the seat covers the tops of the legs, which start at y 336, inside it.
    p.drawRoundedRect(QRectF(256, 326, 128, 12), 2, 2);
    // Ends painting so that the image is no longer in use by the painter when it is returned.
    p.end();
    return img;
}

}  // namespace demo
