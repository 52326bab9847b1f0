// Renders every picture of the corpus (tests/corpus) headless, as rip2png does, and reports the
// time per file and the RIP text read per second.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dos/dos.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/reader.h"
#include "ripshow/ripshow.h"
#include "ripshow/startup.h"
#include "ripshow/viewer.h"

namespace {

// Takes one sorted list of the .rip files with their sizes and times three kinds of run over it:
// rendering all of them, only splitting them into commands, and rendering a single one. The
// rendering runs go through Render, where one pc::Machine and one HeadlessHost serve every picture
// and iteration of a run. The sizes in the list give the byte rates. The per-file runs exist only
// once main has registered them, which has to happen before the library runs what was selected.
struct CorpusFile {
    std::string path;
    int64_t bytes = 0;
};

std::vector<CorpusFile> CorpusFiles()
{
    std::vector<CorpusFile> files;
    const std::filesystem::path corpus = CORPUS_DIR;
    // directory_iterator throws on a missing directory, so that case ends here with an empty list:
    // the whole-corpus runs then skip with an error and no per-file run is registered.
    if (!std::filesystem::is_directory(corpus)) {
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        // The match is exact and only in the top directory: "a.rip" is taken, "a.RIP" is not.
        if (entry.is_regular_file() && entry.path().extension() == ".rip") {
            files.push_back(
                    CorpusFile{entry.path().string(), static_cast<int64_t>(entry.file_size())});
        }
    }
    // Directory order is unspecified; sorting keeps the order of pictures and of registered runs
    // the same each time.
    std::sort(files.begin(), files.end(), [](const CorpusFile& a, const CorpusFile& b) {
        return a.path < b.path;
    });
    return files;
}

void Render(pc::Machine& machine,
            frontends::HeadlessHost& host,
            const std::string& path,
            ripshow::CommandSet set = ripshow::CommandSet::Viewer)
{
    machine.host = &host;
    ripshow::RenderOptions options;
    options.command_set = set;
    const int code =
            ripshow::RenderPicture(machine, PROJECT_BINARY_DIR "/bin/rip2png", path, options);
    benchmark::DoNotOptimize(code);
}

// The whole corpus once per iteration: ms per file and MB of RIP text per second. Argument 0
// draws with the viewer's own command set, 1 with the complete set (whose missing-icon warnings
// go to standard error).
void BM_RenderWholeCorpus(benchmark::State& state)
{
    const std::vector<CorpusFile> files = CorpusFiles();
    if (files.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    int64_t bytes = 0;
    for (const CorpusFile& file : files) {
        bytes += file.bytes;
    }
    const ripshow::CommandSet set =
            state.range(0) == 0 ? ripshow::CommandSet::Viewer : ripshow::CommandSet::Complete;
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    // Timed here as well because the counter below needs a time per file, not per iteration.
    double total_ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const CorpusFile& file : files) {
            Render(*machine, host, file.path, set);
        }
        total_ms +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count();
    }
    // The host is declared after the machine and so destroyed first; this keeps the machine from
    // holding a dangling pointer.
    machine->host = nullptr;
    // The library wants the total over all iterations, and each one reads the whole corpus.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = static_cast<double>(files.size());
    // For example, 600 ms over 2 iterations of 10 files gives 30 ms per file.
    state.counters["ms_per_file"] =
            total_ms / static_cast<double>(state.iterations()) / static_cast<double>(files.size());
}
BENCHMARK(BM_RenderWholeCorpus)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Counts the commands it is handed.
class Counter : public ripshow::CommandExecutor {
public:
    // Holds a reference, so the fresh counter made for each file adds to one running total, which
    // must outlive it.
    explicit Counter(int64_t& count)
        : m_count(count)
    {}
    void Execute(ripshow::Command&) override { ++m_count; }

private:
    int64_t& m_count;
};

// The reader alone over the whole corpus: every command split off and handed to a sink that
// only counts it, so the figure is the reading loop's own speed.
void BM_ReadWholeCorpus(benchmark::State& state)
{
    const std::vector<CorpusFile> files = CorpusFiles();
    if (files.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    int64_t bytes = 0;
    for (const CorpusFile& file : files) {
        bytes += file.bytes;
    }
    pc::Machine machine;
    int64_t commands = 0;
    for (auto _ : state) {
        for (const CorpusFile& file : files) {
            // Viewer and reader are new for each file, and making them and opening the file is
            // part of the measured time.
            ripshow::Viewer viewer(machine, {});
            ripshow::OpenPictureFile(viewer, file.path);
            Counter counter(commands);
            ripshow::Reader reader(ripshow::Framing::Viewer, viewer.command, counter);
            // Bytes go in one at a time, and the reader alone decides when the picture is over.
            while (!reader.Done()) {
                const uint8_t byte = viewer.run_time.Read(viewer.picture_file);
                reader.Feed(std::span<const uint8_t>(&byte, 1));
            }
            viewer.run_time.Close(viewer.picture_file);
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    // The total grows with every pass: 1,500 commands after 3 iterations are reported as 500.
    state.counters["commands"] =
            static_cast<double>(commands) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadWholeCorpus)->Unit(benchmark::kMillisecond);

// One benchmark per file, to find the slow ones.
void BM_RenderFile(benchmark::State& state, const CorpusFile& file)
{
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    for (auto _ : state) {
        Render(*machine, host, file.path);
    }
    machine->host = nullptr;
    state.SetBytesProcessed(state.iterations() * file.bytes);
}

void RegisterFileBenchmarks(const std::vector<CorpusFile>& files)
{
    for (const CorpusFile& file : files) {
        // The file name in the benchmark's name lets --benchmark_filter pick a single picture.
        benchmark::RegisterBenchmark(
                ("BM_RenderFile/" + std::filesystem::path(file.path).filename().string()).c_str(),
                BM_RenderFile,
                file)
                ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    static const std::vector<CorpusFile> files = CorpusFiles();
    RegisterFileBenchmarks(files);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left is a mistake and ends the
    // program before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
