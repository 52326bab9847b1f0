// Writes every picture of the corpus (tests/corpus) as an animated GIF and as an animated PNG
// at 14,400 bit/s and 10 frames a second, and as the still PNG, and reports per file and in
// total the sizes, the time each took (best of several runs) and their ratios to the still.
//
// usage: animation_timing [RUNS] [BAUD] [FPS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "rip2png/animate.h"
#include "ripshow/ripshow.h"

namespace {

namespace fs = std::filesystem;

// Only WriteStill uses this, as the program path that RenderPicture takes; the animations get
// their font and picture folders through the options instead. PROJECT_BINARY_DIR has to be a
// string literal, since it is joined to the rest at compile time.
const std::string ProgramPath = PROJECT_BINARY_DIR "/bin/rip2png";

// Keeps the shortest run rather than the mean, because other load on the computer can only make a
// run longer. Whatever the callable does is timed, including the removal of old files.
template<typename Work> double BestMs(int runs, Work&& work)
{
    // Larger than any real time, so the first run replaces it. It would come back unchanged for
    // runs below 1, which main rules out.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

// Times as one unit what a still costs: setting up a machine, rendering the picture and writing
// the PNG. Each call builds its own machine, so no run starts from the screen of the one before.
bool WriteStill(const std::string& picture, const std::string& out)
{
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    const int code = ripshow::RenderPicture(*machine, ProgramPath, picture);
    // The host is declared after the machine and so is destroyed first; clearing the pointer keeps
    // the machine from holding a dangling address at that point.
    machine->host = nullptr;
    std::string error;
    // A nonzero code skips the PNG, so false can mean that either step failed.
    return code == 0 && frontends::WritePng(*machine, out, &error);
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    // The stream buffer iterator takes raw characters without skipping white space, and the empty
    // braces make the end-of-stream iterator. A file that cannot be opened gives an empty vector,
    // not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number, 0 and negative counts all become 1, so BestMs has at least one
    // run to measure.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    rip2png::AnimationOptions options;
    if (argc > 2) {
        options.baud = std::atol(argv[2]);
    }
    if (argc > 3) {
        options.fps = std::atof(argv[3]);
    }
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(CORPUS_DIR)) {
        if (entry.path().extension() == ".rip") {
            pictures.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting keeps the rows of two reports in the same order.
    std::sort(pictures.begin(), pictures.end());
    if (pictures.empty()) {
        std::fprintf(stderr, "animation_timing: no pictures in %s\n", CORPUS_DIR);
        return 1;
    }
    // The process id keeps benchmarks running at the same time out of each other's files. The
    // three names below are used again for each picture.
    const fs::path dir =
            fs::temp_directory_path() / ("animation-timing-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string still = (dir / "still.png").string();
    const std::string gif = (dir / "anim.gif").string();
    const std::string apng = (dir / "anim.png").string();

    std::printf(
            "%ld bit/s, %g frames a second, best of %d runs\n", options.baud, options.fps, runs);
    // In the ratio columns "/s" means over the still, not per second: the first gif/s and apng/s
    // pair compares sizes, the second compares times. The widths must match those of the two row
    // formats below.
    std::printf("%-22s %7s %6s %6s %8s %8s %8s %6s %6s %7s %7s %7s %5s %5s\n",
                "picture",
                "rip B",
                "taken",
                "frames",
                "still B",
                "gif B",
                "apng B",
                "gif/s",
                "apng/s",
                "still ms",
                "gif ms",
                "apng ms",
                "gif/s",
                "apng/s");
    // The ratios in the last row come from these sums, so large pictures weigh more. Stills of 100
    // and 300 bytes with GIFs of 200 and 300 give 500 / 400 = 1.25, not the 1.5 that averaging 2.0
    // and 1.0 would give.
    double total_still = 0, total_gif = 0, total_apng = 0;
    double total_still_ms = 0, total_gif_ms = 0, total_apng_ms = 0;
    uint64_t total_taken = 0;
    int total_frames = 0;
    for (const fs::path& picture : pictures) {
        rip2png::AnimationStats stats;
        std::string error;
        // Shared by the three timed callables: once false it stays false and the remaining runs
        // skip their work. Their times then mean nothing, but the check below returns before they
        // are printed.
        bool ok = true;
        const std::vector<uint8_t> bytes = ReadBytes(picture);
        options.render.font_dir = PROJECT_BINARY_DIR "/bin/FONTS";
        options.render.picture_dir = picture.parent_path().string();
        options.input_name = picture.string();
        const double still_ms = BestMs(runs, [&] { ok = ok && WriteStill(picture, still); });
        // Each run writes a new file, as the still does: replacing one would add the flush to
        // the disk that the safe writer makes before it gives up the old image.
        const double gif_ms = BestMs(runs, [&] {
            // Removing a file that does not exist is not an error, so the first run needs no
            // special case.
            fs::remove(gif);
            ok = ok && rip2png::WriteAnimation(bytes, gif, options, &stats, error);
        });
        const double apng_ms = BestMs(runs, [&] {
            fs::remove(apng);
            // No statistics are asked for here, so the frame columns show the counts from the GIF
            // runs.
            ok = ok && rip2png::WriteAnimation(bytes, apng, options, nullptr, error);
        });
        if (!ok) {
            std::fprintf(stderr, "animation_timing: %s: %s\n", picture.c_str(), error.c_str());
            fs::remove_all(dir);
            return 1;
        }
        const auto still_bytes = static_cast<double>(fs::file_size(still));
        const auto gif_bytes = static_cast<double>(fs::file_size(gif));
        const auto apng_bytes = static_cast<double>(fs::file_size(apng));
        std::printf("%-22s %7ju %6ju %6d %8.0f %8.0f %8.0f %6.2f %6.2f %7.2f %7.2f %7.2f %5.2f "
                    "%5.2f\n",
                    picture.stem().c_str(),
                    static_cast<uintmax_t>(fs::file_size(picture)),
                    static_cast<uintmax_t>(stats.frames_taken),
                    stats.frames_written,
                    still_bytes,
                    gif_bytes,
                    apng_bytes,
                    gif_bytes / still_bytes,
                    apng_bytes / still_bytes,
                    still_ms,
                    gif_ms,
                    apng_ms,
                    gif_ms / still_ms,
                    apng_ms / still_ms);
        total_still += still_bytes;
        total_gif += gif_bytes;
        total_apng += apng_bytes;
        total_still_ms += still_ms;
        total_gif_ms += gif_ms;
        total_apng_ms += apng_ms;
        total_taken += stats.frames_taken;
        total_frames += stats.frames_written;
    }
    std::printf("%-22s %7s %6ju %6d %8.0f %8.0f %8.0f %6.2f %6.2f %7.2f %7.2f %7.2f %5.2f %5.2f\n",
                "total",
                "",
                static_cast<uintmax_t>(total_taken),
                total_frames,
                total_still,
                total_gif,
                total_apng,
                total_gif / total_still,
                total_apng / total_still,
                total_still_ms,
                total_gif_ms,
                total_apng_ms,
                total_gif_ms / total_still_ms,
                total_apng_ms / total_still_ms);
    fs::remove_all(dir);
    return 0;
}
