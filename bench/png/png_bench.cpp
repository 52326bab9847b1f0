// Encodes the frames of every corpus picture (tests/corpus), drawn once, as PNG: the 4-bit
// palette form without filters at each of libdeflate's levels, and the 8-bit RGB form with
// libpng's adaptive filters over zlib. Reports the time for all frames and their bytes, which is
// how rip2png's level is chosen.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "ripshow/ripshow.h"

namespace {

// Draws the corpus on the first call and hands out the same frames from then on, so all benchmarks
// encode identical input. The callers fetch the frames ahead of their timing loops, which keeps
// the drawing out of the measured time.
const std::vector<frontends::IndexedImage>& CorpusFrames()
{
    static const std::vector<frontends::IndexedImage> frames = [] {
        std::vector<std::string> paths;
        std::error_code error;
        // With the error code, a folder that cannot be opened gives an empty list instead of an
        // exception; the benchmarks then skip themselves with "no corpus".
        for (const auto& entry : std::filesystem::directory_iterator(CORPUS_DIR, error)) {
            if (entry.is_regular_file() && entry.path().extension() == ".rip") {
                paths.push_back(entry.path().string());
            }
        }
        // Directory order is unspecified; sorting makes the order of the frames repeatable.
        std::sort(paths.begin(), paths.end());
        std::vector<frontends::IndexedImage> drawn;
        auto machine = std::make_unique<pc::Machine>();
        frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
        for (const std::string& path : paths) {
            machine->host = &host;
            // A picture that does not return 0 is left out, so the "frames" counter can be lower
            // than the number of .rip files.
            if (ripshow::RenderPicture(*machine, PROJECT_BINARY_DIR "/bin/rip2png", path) == 0) {
                drawn.push_back(frontends::CaptureFrame(*machine));
            }
            // The host is declared after the machine and so is destroyed first; clearing the
            // pointer keeps the machine from holding a dangling one.
            machine->host = nullptr;
        }
        return drawn;
    }();
    return frames;
}

void BM_EncodePalette(benchmark::State& state)
{
    const std::vector<frontends::IndexedImage>& frames = CorpusFrames();
    if (frames.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    frontends::PngOptions options;
    options.zlib_level = static_cast<int>(state.range(0));
    options.display_width = 4;
    options.display_height = 3;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Restarted on each pass, so the counter holds the bytes of one pass: three frames of 1000
        // bytes give 3000, however many iterations run.
        bytes = 0;
        for (const frontends::IndexedImage& frame : frames) {
            const auto png = frontends::EncodePng(frame, options, nullptr);
            // A frame that fails to encode adds 0 bytes and the pass goes on.
            bytes += png ? png->size() : 0;
        }
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
// Twelve separate runs; each gets its level through state.range(0).
BENCHMARK(BM_EncodePalette)->DenseRange(1, 12)->Unit(benchmark::kMillisecond);

void BM_EncodeRgb(benchmark::State& state)
{
    const std::vector<frontends::IndexedImage>& frames = CorpusFrames();
    if (frames.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    // Converted ahead of the loop, so that only the encoding is timed.
    std::vector<frontends::RgbImage> rgb;
    for (const frontends::IndexedImage& frame : frames) {
        rgb.push_back(frontends::IndexedToRgb(frame));
    }
    frontends::PngOptions options;
    options.zlib_level = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const frontends::RgbImage& frame : rgb) {
            const auto png = frontends::EncodePng(frame, options, nullptr);
            bytes += png ? png->size() : 0;
        }
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeRgb)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
