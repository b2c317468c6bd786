// What showing a picture's colours in sRGB costs: the conversion of a
// 12-megapixel photo through each kind of profile, beside copying its
// pixels once and decoding it as a JPEG, and a PNG photo decoded with a Display P3 profile beside the
// same PNG without one. Items are pixels: items_per_second is pixels a
// second.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "pictures/colour/to_srgb.h"
#include "pictures/decoders/png_decoder.h"

using namespace forms;

namespace {

constexpr int width = 4000, height = 3000;

// A photo's kind of pixels: smooth gradients and some grain.
QImage photo(QImage::Format format)
{
    QImage image(width, height, format);
    std::uint32_t seed = 1;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 29);
            const QRgb straight = qRgba((x * 255 / width + grain) & 255, (y * 255 / height + grain) & 255,
                                        ((x + y) * 127 / height + grain) & 255,
                                        format == QImage::Format_RGB32 ? 255 : 128 + (x & 127));
            row[x] = format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(straight) : straight;
        }
    }
    return image;
}

QByteArray fileBytes(const char* path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray displayP3() { return QColorSpace(QColorSpace::DisplayP3).iccProfile(); }

void report(benchmark::State& state)
{
    state.SetItemsProcessed(std::int64_t(state.iterations()) * width * height);
}

// The floor: the picture's pixels copied once.
void copyingThePixels(benchmark::State& state)
{
    const QImage source = photo(QImage::Format_RGB32);
    QImage target(source.size(), source.format());
    for (auto _ : state) {
        std::memcpy(target.bits(), source.constBits(), std::size_t(source.sizeInBytes()));
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(copyingThePixels)->Unit(benchmark::kMillisecond);

// The yardstick a profile's cost is set beside: the same photo as a JPEG
// (quality 90) decoded whole by libjpeg through Qt's reader.
void decodingJpeg(benchmark::State& state)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo(QImage::Format_RGB32).save(&buffer, "jpeg", 90);
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage::fromData(bytes, "jpeg"));
    report(state);
}
BENCHMARK(decodingJpeg)->Unit(benchmark::kMillisecond);

// Converted in place, again and again: lcms2's speed does not depend on
// the colours.
void converting(benchmark::State& state, QImage::Format format, const QByteArray& icc)
{
    QImage image = photo(format);
    for (auto _ : state) {
        convertToSrgb(image, {icc, {}});
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK_CAPTURE(converting, display_p3, QImage::Format_RGB32, displayP3())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(converting, adobe_rgb, QImage::Format_RGB32,
                  fileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(converting, adobe_rgb_premultiplied, QImage::Format_ARGB32_Premultiplied,
                  fileBytes("/usr/share/color/icc/colord/AdobeRGB1998.icc"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(converting, gray, QImage::Format_RGB32, fileBytes("/usr/share/color/icc/ghostscript/sgray.icc"))
    ->Unit(benchmark::kMillisecond);
// Told to be sRGB and left alone: what telling costs.
BENCHMARK_CAPTURE(converting, srgb_profile, QImage::Format_RGB32, fileBytes("/usr/share/color/icc/colord/sRGB.icc"))
    ->Unit(benchmark::kMillisecond);

void cmyk(benchmark::State& state, const QByteArray& icc)
{
    std::vector<uchar> samples(std::size_t(width) * height * 4);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        samples[i] = uchar((i / 4 % width) * 255 / width + (seed >> 30));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(cmykToSrgb(samples.data(), width, height, qsizetype(width) * 4, icc, false));
    report(state);
}
BENCHMARK_CAPTURE(cmyk, through_a_press_profile, fileBytes("/usr/share/color/icc/ghostscript/default_cmyk.icc"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cmyk, without_a_profile, QByteArray())->Unit(benchmark::kMillisecond);

// The same PNG photo with a Display P3 profile and without, decoded whole,
// and halved while read as for a screen of 1600 x 1000 (then converted).
void decodingPng(benchmark::State& state, bool tagged, int shift)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.png");
    QImage image = photo(QImage::Format_RGB32).convertToFormat(QImage::Format_RGB888);
    if (tagged)
        image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    image.save(path, "png", 90);
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    const std::uint64_t size = std::uint64_t(QFile(path).size());
    for (auto _ : state) {
        PngDecoder decoder(fd, size, "photo.png");
        benchmark::DoNotOptimize(decoder.decode({QSize(), Reduction{shift, shift}}));
    }
    ::close(fd);
    report(state);
}
BENCHMARK_CAPTURE(decodingPng, untagged, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodingPng, display_p3, true, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodingPng, untagged_halved, false, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decodingPng, display_p3_halved, true, 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
