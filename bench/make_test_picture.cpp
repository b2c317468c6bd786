// make_test_picture: a test picture of any size for scripts/bench-pictures,
// written a row at a time, so that the maker needs a row of memory however
// large the picture.
//
//   make_test_picture <path> <width>x<height> photo|flat bmp|png|jpg
//
// photo: smooth gradients, hard-edged shapes and a grain of 15 levels in
// every pixel, which compresses as a photograph does (PNG about a byte a
// pixel, JPEG at quality 90 a fifth of that). flat: one colour with a grid
// and a few shapes, which PNG compresses to almost nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "streamed_writers.h"

namespace {

struct Disc {
    double x, y, radius;  // in fractions of the picture's height
    int red, green, blue;  // flat: its colour; photo: added to the gradient
};

// Some at the picture's edges and beyond, so that a wide picture's far end
// is not plain either.
const Disc discs[] = {
    {0.30, 0.40, 0.22, 60, -30, -40},  {0.75, 0.55, 0.30, -50, 40, 10},  {0.50, 0.85, 0.12, 20, 60, -60},
    {1.60, 0.30, 0.25, -40, -40, 50},  {3.20, 0.60, 0.35, 70, 10, -20},  {6.10, 0.50, 0.40, -30, 50, 40},
    {12.0, 0.45, 0.30, 40, -50, 30},   {15.5, 0.50, 0.45, -60, 20, -30},
};

// The columns where `disc` crosses row `y`, or an empty span.
void discSpan(const Disc& disc, int y, int height, int width, int& from, int& to)
{
    const double dy = (y + 0.5) / height - disc.y;
    from = to = 0;
    if (std::abs(dy) >= disc.radius)
        return;
    const double half = std::sqrt(disc.radius * disc.radius - dy * dy);
    from = std::max(0, int(std::lround((disc.x - half) * height)));
    to = std::min(width, int(std::lround((disc.x + half) * height)));
}

std::uint8_t clamp(int value) { return std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }

// A repeatable hash of a pixel's place.
std::uint32_t noiseHash(std::uint32_t x, std::uint32_t y)
{
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

class Photo {
public:
    Photo(int width, int height)
        : width_(width), height_(height), across_(3 * std::size_t(width)), down_(3 * std::size_t(height))
    {
        // Gradients that are a sum of a row's and a column's part: two tables.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                across_[3 * std::size_t(x) + c] = 60 * std::sin(6.2832 * x / height * (0.35 + 0.2 * c) + c);
        for (int y = 0; y < height; ++y)
            for (int c = 0; c < 3; ++c)
                down_[3 * std::size_t(y) + c] = 120 + 50 * std::cos(6.2832 * y / height * (0.6 + 0.3 * c) + 2 * c);
    }

    void operator()(int y, unsigned char* rgb) const
    {
        std::vector<int> offset(3 * std::size_t(width_), 0);
        for (const Disc& disc : discs) {
            int from, to;
            discSpan(disc, y, height_, width_, from, to);
            for (int x = from; x < to; ++x) {
                offset[3 * std::size_t(x)] += disc.red;
                offset[3 * std::size_t(x) + 1] += disc.green;
                offset[3 * std::size_t(x) + 2] += disc.blue;
            }
        }
        for (std::size_t i = 0; i < 3 * std::size_t(width_); ++i) {
            // A grain of -7 to 7 levels, the same in the three channels: a
            // sensor's grain is mostly in the brightness, and JPEG keeps
            // the brightness at full resolution.
            const int noise = int(noiseHash(std::uint32_t(i / 3), std::uint32_t(y)) % 15) - 7;
            rgb[i] = clamp(int(across_[i] + down_[3 * std::size_t(y) + i % 3]) + offset[i] + noise);
        }
    }

private:
    int width_, height_;
    std::vector<double> across_, down_;
};

class Flat {
public:
    Flat(int width, int height) : width_(width), height_(height) {}

    void operator()(int y, unsigned char* rgb) const
    {
        const bool lineRow = y % 1024 < 2;
        for (int x = 0; x < width_; ++x) {
            const bool line = lineRow || x % 1024 < 2;
            rgb[3 * x] = line ? 200 : 40;
            rgb[3 * x + 1] = line ? 200 : 70;
            rgb[3 * x + 2] = line ? 190 : 100;
        }
        for (const Disc& disc : discs) {
            int from, to;
            discSpan(disc, y, height_, width_, from, to);
            for (int x = from; x < to; ++x) {
                rgb[3 * x] = clamp(128 + 2 * disc.red);
                rgb[3 * x + 1] = clamp(128 + 2 * disc.green);
                rgb[3 * x + 2] = clamp(128 + 2 * disc.blue);
            }
        }
    }

private:
    int width_, height_;
};

int usage()
{
    std::fprintf(stderr, "usage: make_test_picture <path> <width>x<height> photo|flat bmp|png|jpg\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    if (argc != 5 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
        return usage();
    const std::string path = argv[1], kind = argv[3], format = argv[4];
    bench::RowSource row;
    if (kind == "photo")
        row = Photo(width, height);
    else if (kind == "flat")
        row = Flat(width, height);
    else
        return usage();
    std::string failure;
    if (format == "bmp")
        failure = bench::writeBmp(path, width, height, row);
    else if (format == "png")
        failure = bench::writePng(path, width, height, row);
    else if (format == "jpg")
        failure = bench::writeJpeg(path, width, height, 90, row);
    else
        return usage();
    if (!failure.empty()) {
        std::fprintf(stderr, "make_test_picture: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
