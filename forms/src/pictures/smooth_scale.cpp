#include "pictures/smooth_scale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace forms {

namespace {

// Where a row or column of the result samples the source: the two
// neighbours and the weight of the second, out of 256.
struct Tap {
    int first;
    int second;
    std::uint16_t weight;
};

// The taps of result pixels `begin` to `end` (not included) of `to`, the
// source being `from` long: only those that are drawn, so a target far
// larger than what shows costs what shows.
std::vector<Tap> taps(int from, int to, int begin, int end)
{
    std::vector<Tap> result;
    result.reserve(std::size_t(std::max(end - begin, 0)));
    const double step = double(from) / to;
    for (int i = begin; i < end; ++i) {
        // The centre of result pixel i, in source pixels, clamped to the
        // centres of the first and last: the edges are repeated.
        const double at = std::clamp((i + 0.5) * step - 0.5, 0.0, double(from - 1));
        const int first = int(at);
        result.push_back({first, std::min(first + 1, from - 1), std::uint16_t((at - first) * 256 + 0.5)});
    }
    return result;
}

// One channel of a and b mixed, b's share `weight` / 256, rounded. The sum
// fits in 16 bits (keep + weight is 256), so the compiler does a row's
// bytes many at a time.
inline std::uint8_t mix(std::uint8_t a, std::uint8_t b, std::uint16_t weight)
{
    return std::uint8_t(std::uint16_t(a * (256 - weight) + b * weight + 128) >> 8);
}

}  // namespace

void smoothScale(const QImage& from, QImage& to, const QRect& target)
{
    Q_ASSERT(from.depth() == 32 && from.format() == to.format());
    const QRect inside = target & to.rect();
    if (from.isNull() || inside.isEmpty())
        return;
    const std::vector<Tap> rows = taps(from.height(), target.height(), inside.top() - target.top(),
                                       inside.bottom() + 1 - target.top());
    const std::vector<Tap> columns = taps(from.width(), target.width(), inside.left() - target.left(),
                                          inside.right() + 1 - target.left());
    const std::size_t sourceBytes = std::size_t(from.width()) * 4, bytes = columns.size() * 4;
    // Each result column's weight, once per channel.
    std::vector<std::uint16_t> across(bytes);
    for (std::size_t x = 0; x < columns.size(); ++x)
        std::fill_n(across.begin() + std::ptrdiff_t(4 * x), 4, columns[x].weight);
    // A source row mixed between its two neighbours, then each result
    // pixel's two neighbours in it side by side, then mixed across.
    std::vector<std::uint32_t> between(std::size_t(from.width())), left(columns.size()), right(columns.size());
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const Tap& row = rows[y];
        const auto* upper = from.constScanLine(row.first);
        const auto* lower = from.constScanLine(row.second);
        auto* mixed = reinterpret_cast<std::uint8_t*>(between.data());
        for (std::size_t i = 0; i < sourceBytes; ++i)
            mixed[i] = mix(upper[i], lower[i], row.weight);
        for (std::size_t x = 0; x < columns.size(); ++x) {
            left[x] = between[std::size_t(columns[x].first)];
            right[x] = between[std::size_t(columns[x].second)];
        }
        const auto* l = reinterpret_cast<const std::uint8_t*>(left.data());
        const auto* r = reinterpret_cast<const std::uint8_t*>(right.data());
        std::uint8_t* out = to.scanLine(inside.top() + int(y)) + std::size_t(inside.left()) * 4;
        for (std::size_t i = 0; i < bytes; ++i)
            out[i] = mix(l[i], r[i], across[i]);
    }
}

}  // namespace forms
