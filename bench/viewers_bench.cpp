// What a key press, a picture load and a start-up cost, each beside the
// cost of one plain copy of the surface's pixels measured in the same run.
// Runs on the offscreen platform: scripts/bench.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "window/access.h"
#include "forms/picture.h"
#include "pictures/picture_data.h"
#include "pictures/reduction.h"
#include "glimpse/src/form1.h"
#include "window/surface_widget.h"
#include "test_support.h"
#include "vantage/src/form1.h"

using Clock = std::chrono::steady_clock;

namespace {

// A scratch drive x: with the pictures and grid file both programs read.
class Drive : public support::ScratchDrive {
public:
    explicit Drive(int subjectSide) : ScratchDrive("viewers-bench")
    {
        writeImage("p2.bmp", scene(761, 521));
        writeImage("p.bmp", scene(399, 399));
        writeImage("b.bmp", scene(subjectSide, subjectSide));
        writeGrid(1600, "\n", [](int k) { return QByteArray::number(k % 10); });
    }
    QString path(const char* name) const { return QString::fromStdString((root() / name).string()); }

    static QImage scene(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, w, h);
        sky.setColorAt(0, QColor(40, 90, 200));
        sky.setColorAt(1, QColor(250, 200, 120));
        painter.fillRect(image.rect(), sky);
        painter.setBrush(QColor(30, 120, 40));
        painter.drawEllipse(QRectF(w * 0.1, h * 0.5, w * 0.8, h * 0.6));
        return image;
    }
};

// The median time of one plain copy of `bytes` bytes, in nanoseconds.
double referenceCopyNs(std::size_t bytes)
{
    std::vector<char> from(bytes, 1), to(bytes);
    std::vector<double> times;
    for (int i = 0; i < 301; ++i) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + 150, times.end());
    return times[150];
}

std::size_t surfaceBytes(forms::SurfaceWidget& surface)
{
    return std::size_t(surface.surface().image().sizeInBytes());
}

// Counts the pixels repainted in the window, which are the pixels sent to
// the screen: a frame should cost what changed, not the whole surface.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget& window)
    {
        window.installEventFilter(this);
        for (QWidget* child : window.findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    double pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                pixels += double(rect.width()) * rect.height();
        return false;
    }
};

void report(benchmark::State& state, Clock::time_point start, double referenceNs)
{
    const double perIteration =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(state.iterations());
    state.counters["copy_us"] = referenceNs / 1000;
    state.counters["x_copy"] = perIteration / referenceNs;
}

template <typename Form>
std::unique_ptr<Form> startForm()
{
    auto form = std::make_unique<Form>();
    forms::fixtures::startForm(*form);
    return form;
}

// A key pressed as auto-repeat sends it, and the frame it draws painted into
// the window's backing store.
using forms::fixtures::holdKey;

// Up and Down in turn: every press draws the subject at a new size, a
// quarter step from the distance given, as walking does.
Qt::Key walkingKey(std::int64_t press) { return press % 2 ? Qt::Key_Up : Qt::Key_Down; }

void VantageKeyPress(benchmark::State& state)
{
    Drive drive(int(state.range(1)));
    auto form = startForm<vantage::Form1>();
    form->x = float(state.range(0));
    const double reference = referenceCopyNs(surfaceBytes(surfaceWidget(form->Picture1(0))));
    holdKey(*form, Qt::Key_A);  // the first frame shows the surface whole
    PaintedArea painted(formWindow(*form));
    const auto start = Clock::now();
    std::int64_t press = 0;
    for (auto _ : state)
        holdKey(*form, walkingKey(press++));
    report(state, start, reference);
    state.counters["painted_px"] = painted.pixels / double(state.iterations());
    state.counters["surface_px"] = 761 * 521;
}
BENCHMARK(VantageKeyPress)
    ->ArgNames({"distance", "subject"})
    ->ArgsProduct({{1, 10, 500}, {256, 6000}})
    ->Unit(benchmark::kMicrosecond);

void GlimpseKeyPress(benchmark::State& state)
{
    Drive drive(int(state.range(1)));
    auto form = startForm<glimpse::Form1>();
    form->x = std::int16_t(state.range(0));
    const double reference = referenceCopyNs(surfaceBytes(surfaceWidget(form->Picture1)));
    PaintedArea painted(formWindow(*form));
    const auto start = Clock::now();
    std::int64_t press = 0;
    for (auto _ : state)
        holdKey(*form, walkingKey(press++));
    report(state, start, reference);
    state.counters["painted_px"] = painted.pixels / double(state.iterations());
    state.counters["surface_px"] = 399 * 399;
}
BENCHMARK(GlimpseKeyPress)
    ->ArgNames({"distance", "subject"})
    ->ArgsProduct({{1, 10, 50}, {256, 6000}})
    ->Unit(benchmark::kMicrosecond);

// The median time of reading a file's bytes once from the page cache, a
// mebibyte at a time, in nanoseconds: what no loader of it goes below.
double referenceReadNs(const QString& path)
{
    std::vector<double> times;
    std::vector<char> buffer(1 << 20);
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        while (file.read(buffer.data(), qint64(buffer.size())) > 0)
            benchmark::DoNotOptimize(buffer.data());
        times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + 2, times.end());
    return times[2];
}

// A 6000 x 6000 subject as BMP (0), PNG (1) and JPEG (2), loaded with its
// pyramid, beside reading the file once. It is larger than every screen
// (offscreen's is 800 x 600), as on a real 1280 x 800 one: it is reduced as
// it is read.
void LoadPicture6000(benchmark::State& state)
{
    static const char* const formats[] = {"BMP", "PNG", "JPEG"};
    const char* format = formats[state.range(0)];
    state.SetLabel(format);
    if (forms::reductionFor(QSize(6000, 6000)).none()) {
        state.SkipWithError("the screen is larger than the subject");
        return;
    }
    Drive drive(256);
    {
        QImage subject = Drive::scene(6000, 6000);
        // A plain 24-bit BMP, a PNG at the usual compression, a JPEG of quality 90.
        if (format == formats[0])
            subject = subject.convertToFormat(QImage::Format_RGB888);
        subject.save(drive.path("b.bmp"), format, format == formats[2] ? 90 : -1);
    }
    const double reference = referenceReadNs(drive.path("b.bmp"));
    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(forms::LoadPicture("x:\\b.bmp"));
    const double perIteration =
        std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(state.iterations());
    state.counters["read_ms"] = reference / 1e6;
    state.counters["x_read"] = perIteration / reference;
}
BENCHMARK(LoadPicture6000)->ArgName("format")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(5);

template <typename Form>
void StartUp(benchmark::State& state)
{
    Drive drive(256);
    const double reference = referenceCopyNs(761 * 521 * 4);
    const auto start = Clock::now();
    for (auto _ : state) {
        auto form = startForm<Form>();
        benchmark::DoNotOptimize(form.get());
    }
    report(state, start, reference);
}
BENCHMARK_TEMPLATE(StartUp, vantage::Form1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(StartUp, glimpse::Form1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
