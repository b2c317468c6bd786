// What libpng on a second core gains: each PNG named on the command line
// decoded whole and reduced as for a screen of 1600 x 1000, with libpng on
// a thread of its own (two_cores) and on this one (one_core). Run it under
// `taskset -c 0,1` and `taskset -c 0` to see both machines.
//
//   png_cores_bench [benchmark flags] picture.png...
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pictures/decoders/png_decoder.h"
#include "pictures/reduction.h"

using namespace forms;

namespace {

void decoding(benchmark::State& state, std::string path, PngDecoder::Cores cores, bool reduced)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        state.SkipWithError(("cannot open " + path).c_str());
        return;
    }
    PngDecoder decoder(fd, std::uint64_t(info.st_size), path, cores);
    DecodeRequest request;
    if (reduced)
        request.reduction = reductionFor(decoder.size(), QSize(1600, 1000));
    for (auto _ : state)
        benchmark::DoNotOptimize(decoder.decode(request));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * decoder.size().width() * decoder.size().height());
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QGuiApplication::setAttribute(Qt::AA_PluginApplication);
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string name = path.substr(path.find_last_of('/') + 1);
        for (const bool reduced : {false, true})
            for (const auto& [cores, coresName] :
                 {std::pair{PngDecoder::Cores::Two, "two_cores"}, std::pair{PngDecoder::Cores::One, "one_core"}})
                benchmark::RegisterBenchmark((name + (reduced ? "/reduced/" : "/whole/") + coresName).c_str(),
                                             decoding, path, cores, reduced)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
