// Drawing helpers the demo scenes share: a reproducible random sequence,
// colour mixing, and the shapes of the outdoor scene.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include <cstdint>
#include <initializer_list>
#include <numbers>

namespace demo {

inline constexpr double pi = std::numbers::pi;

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

QColor mix(const QColor& a, const QColor& b, double t);
QColor withAlpha(QColor c, int alpha);

struct Wave {
    double amp, freq, phase;
};

// A hill/mountain silhouette: wavy top edge at around baseY, filled down to
// `bottom`.
QPainterPath ridge(double width, double baseY, std::initializer_list<Wave> waves, double bottom);
void cloud(QPainter& p, double cx, double cy, double s);
void sunWithGlow(QPainter& p, QPointF c, double r, QColor core, QColor rim, QColor glow);
void pine(QPainter& p, double x, double groundY, double h);
void roundTree(QPainter& p, double x, double groundY, double h);

}  // namespace demo
