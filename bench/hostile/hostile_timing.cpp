// The worst pictures we know of for each command family, 64 KB each, drawn in both command sets
// under the default work limit, against the corpus (tests/corpus). For each one: the time per
// KB and its ratio to the corpus mean per KB, the time for the whole file, the work in units and
// whether the work limit stopped it. The targets: no family above 20 times the corpus mean per
// KB, and no 64 KB picture above 1 s.
//
//   build/bin/hostile_timing [--max-work N] [--repeat N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "ripshow/options.h"
#include "ripshow/reader.h"
#include "ripshow/render.h"

namespace {

namespace fs = std::filesystem;

// An upper bound, not an exact size: Repeat and Maze stop before the block that would pass 65,536
// bytes.
constexpr std::size_t PictureBytes = 64 * 1024;

// MegaNums are base 36, so 639 = 17 * 36 + 27 becomes "HR" and 349 = 9 * 36 + 25 becomes "9P". Two
// digits end at "ZZ" = 1295, the radius that the huge circles, arcs and pies below ask for.
std::string M(int value, int width = 2)
{
    return ripshow::EncodeMegaNum(value, width);
}

// head, then unit repeated up to 64 KB.
std::string Repeat(const std::string& head, const std::string& unit)
{
    std::string out = head;
    // Adds whole units only, so no command is cut short at the end. With the 11-byte head and
    // 10-byte unit of the thick rectangles, 6,552 units fit and the picture is 65,531 bytes. The
    // unit must not be empty, or the loop would not end.
    while (out.size() + unit.size() <= PictureBytes) {
        out += unit;
    }
    return out;
}

// One row of the report. The picture holds the complete file, built once and drawn unchanged under
// each command set that the family applies to.
struct Family {
    const char* name;
    // True for pictures built on commands outside the viewer set; main leaves them out of that
    // pass.
    bool complete_only;
    std::string picture;
};

// A 640 x 204 icon, the largest of 64 KB, every plane set in a checker of its own.
std::vector<uint8_t> LargeIcon()
{
    constexpr int Width = 640;
    constexpr int Height = 204;
    // The header holds width - 1 and height - 1, low byte first: 639 = 0x027F gives 7F 02, and 203
    // gives CB 00. The last byte is a plain 0, which holds only while the height is at most 256.
    std::vector<uint8_t> icon{static_cast<uint8_t>((Width - 1) & 0xFF),
                              static_cast<uint8_t>((Width - 1) >> 8),
                              static_cast<uint8_t>(Height - 1),
                              0};
    // Each row is four planes of 80 bytes, so the icon takes 4 + 204 * 320 = 65,284 bytes. One
    // more row would make 65,604 and pass 64 KB.
    for (int r = 0; r < Height; ++r) {
        for (int plane = 0; plane < 4; ++plane) {
            for (int b = 0; b < Width / 8; ++b) {
                // The shift is 0 or 1, giving 0x55 or 0xAA, so the pattern flips from row to row
                // and from plane to plane: in row 0, plane 0 gets 0x55 and plane 1 gets 0xAA.
                icon.push_back(static_cast<uint8_t>(0x55 << ((r + plane) & 1)));
            }
        }
    }
    return icon;
}

// The maze of one-pixel corridors: every other column drawn, then each corridor filled.
std::string Maze()
{
    std::string out = "!|c0F";
    // Each wall runs the full height from 0 to 349, so the corridors do not join and every one
    // needs a fill of its own.
    for (int x = 0; x < 640; x += 2) {
        out += "|L" + M(x) + M(0) + M(x) + M(349);
    }
    // The line break ends the command line that the walls were chained on; the fills after it each
    // open a line with their own "!".
    out += "|S010C\r\n";
    std::string fills;
    // The fills start halfway down each corridor and stop at colour 0F, the colour of the walls.
    // The 320 fills of 11 bytes make a block of 3,520 bytes.
    for (int x = 1; x < 640; x += 2) {
        fills += "!|F" + M(x) + M(175) + "0F\r\n";
    }
    // Walls and setup take 3,213 bytes, so 17 whole blocks of fills fit and the picture ends at
    // 63,053 bytes.
    while (out.size() + fills.size() <= PictureBytes) {
        out += fills;
    }
    return out;
}

// For most families the head sets the state once, such as line style or fill, and the unit is the
// costly command that fills the rest of the file. The icon and scene families also name files, BIG
// and HOSTILE, which main has to write before they are drawn.
std::vector<Family> Families()
{
    // The corners of the whole 640 x 350 screen as the four coordinates that lines, rectangles and
    // bars take: "0000HR9P".
    const std::string full = M(0) + M(0) + M(639) + M(349);
    return {
            {  "lines (thick, full screen)",false,                                          Repeat("!|=00000003","|L" + full)                                                                                                                   },
            {          "rectangles (thick)", false,                                          Repeat("!|=00000003",                                                            "|R" + full) },
            {      "bars (patterned, full)", false,                                              Repeat("!|S0B0E",                                                            "|B" + full) },
            {                  "clears (E)", false,                                                    Repeat("!",                                                                   "|E") },
            {       "circles (huge radius)", false,                                          Repeat("!|=00000003",                                          "|C" + M(320) + M(175) + "ZZ") },
            {      "filled ellipses (huge)", false,                                                    Repeat("!",                                        "|o" + M(320) + M(175) + "ZZZZ") },
            {        "arcs (huge, partial)",
             false,                                          Repeat("!|=00000003",                         "|A" + M(320) + M(175) + M(10) + M(350) + "ZZ")                                 },
            {        "pies (huge, partial)",
             false,                                                    Repeat("!",                         "|I" + M(320) + M(175) + M(10) + M(350) + "ZZ")                                 },
            {     "sectors (huge, partial)",
             false,                                                    Repeat("!",                       "|i" + M(320) + M(175) + M(10) + M(350) + "ZZZZ")                                 },
            {     "polygons (filled, full)",
             false,                                                    Repeat("!", "|p04" + M(0) + M(0) + M(639) + M(0) + M(639) + M(349) + M(0) + M(349))                                 },
            {   "flood fills (open screen)",
             false,                                                    Repeat("!",   "|S0101|F" + M(320) + M(175) + "0F|S0102|F" + M(320) + M(175) + "0F")                                 },
            {          "flood fills (maze)", false,                                                        Maze()                                                                        },
            {     "text (stroked, size 10)",
             false,                                            Repeat("!|Y01000A",                                               "|@0000" + std::string(60,'W'))},
            {      "text (bitmap, size 10)", false,                                            Repeat("!|Y00000A",                                               "|@0000" + std::string(60,                           'W'))},
            {"clipboard (640 x 151, paste)",
             false,                 Repeat("!|1C" + M(0) + M(0) + M(639) + M(150),                                                            "|1P000000") },
            {            "scenes (1R self)",
             true,                                               [] {
                                               std::string out;
                                               // The file calls itself four times before its own
                                               // clears, so every playing of it asks for four more:
                                               // 4, then 16, then 64 as the levels deepen.
                                               for (int i = 0; i < 4; ++i) {
                                               out += "!|1R00000000HOSTILE\n";
                                               }
                                               // The calls become the head, so they count towards
                                               // the 64 KB and the clears fill only what is left.
                                               return Repeat(out + "!", "|E");
                                               }()                                                                        },
            {   "scenes ($>...$ and fills)",
             true,                                               [] {
                                               // The escape character ends its literal because a
                                               // hex escape takes every hex digit that follows;
                                               // joined to "0000" it would be read as one oversized
                                               // number. The two fills use different colours, so
                                               // the second has the whole area to change again.
                                               return Repeat("",
                                               "!|1\x1b"
                                               "0000$>HOSTILE$\r\n!|S0101|F" +
                                               M(320) + M(175) + "0F|S0102|F" + M(320) + M(175) + "0F\r\n");
                                               }()                                                                        },
            {      "icons (640 x 204, XOR)",  true,                                                     Repeat("",                                                 "!|1I000000010BIG\r\n")                                                                                                          },
            {   "buttons (selected, bevel)",
             true, Repeat("!|1B0000020200" + M(4) + "0E0F080700000C0D000000\r\n",
             "!|1U" + M(0) + M(0) + M(639) + M(349) + "0010BUTTON\r\n")                                                                                                                       },
            {           "copies (1G, full)",
             true,                                                     Repeat("",        "!|1G" + M(0) + M(0) + M(639) + M(174) + "00" + M(175) + "\r\n")                                             },
            {           "variables ($EGW$)",
             true,                                        Repeat(
                                        "",                              "!|1\x1b"
                              "0000" + std::string(0,' ') +
                             [] {
                                 std::string v;
                                 // 400 references make one command of about 2,000 characters; 32
                                 // such commands fit in the picture, 12,800 references in all.
                                 for (int i = 0; i < 400; ++i) {
                                     v += "$EGW$";
                                 }
                                 return v;
                             }() +
                             "\r\n")},
            {     "text window (scrolling)",  true,                   Repeat("!|w0000" + M(79) + M(42) + "10\r\n",                                                                  "W\n")},
    };
}

// The three values describe one and the same run, the fastest.
struct Timing {
    double ms = 0;
    uint64_t work = 0;
    bool limited = false;
};

// Repeats the whole rendering and keeps the fastest run. At least one repeat is needed for a real
// result; main clamps the count to 1.
Timing Draw(const std::vector<uint8_t>& picture, ripshow::RenderOptions options, int repeat)
{
    Timing best;
    best.ms = 1e300;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const ripshow::Rendering r = ripshow::Render(picture, options);
        // Read while the rendering still exists, so the time to free it is not counted.
        const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count();
        if (ms < best.ms) {
            // Replaced as a whole, so the work and the limit flag belong to the run whose time is
            // reported.
            best = Timing{ms, r.work, r.work_limit_reached};
        }
    }
    return best;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

// Writes the icon and builds the families once, then makes one pass per command set: the corpus
// first, because its mean is the yardstick for the families drawn after it under the same options.
int main(int argc, char** argv)
{
    uint64_t max_work = ripshow::DefaultMaxWork;
    int repeat = 3;
    // Arguments are taken in pairs. An option at the end without a value is ignored, and an
    // unknown one is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--max-work") {
            // A value that does not parse leaves the limit as it was.
            max_work = ripshow::ParseWorkLimit(argv[i + 1]).value_or(max_work);
        } else if (option == "--repeat") {
            repeat = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    const fs::path dir = fs::temp_directory_path() / ("hostile_timing." + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        const std::vector<uint8_t> icon = LargeIcon();
        // The stream is a temporary, closed at the end of the statement, so the icon is written
        // out before any picture asks for it.
        std::ofstream(dir / "BIG.ICN", std::ios::binary)
                .write(reinterpret_cast<const char*>(icon.data()),
                       static_cast<std::streamsize>(icon.size()));
    }
    const std::vector<Family> families = Families();

    std::printf("work limit: %llu units\n\n", static_cast<unsigned long long>(max_work));
    for (const ripshow::CommandSet set :
         {ripshow::CommandSet::Viewer, ripshow::CommandSet::Complete}) {
        const bool complete = set == ripshow::CommandSet::Complete;
        ripshow::RenderOptions options;
        options.command_set = set;
        options.max_work = max_work;
        options.font_dir = PROJECT_BINARY_DIR "/bin/FONTS";
        // The corpus: its mean time per KB and its largest work.
        double corpus_ms = 0;
        double corpus_kb = 0;
        uint64_t largest_work = 0;
        std::string largest;
        for (const auto& entry : fs::directory_iterator(CORPUS_DIR)) {
            if (entry.path().extension() != ".rip") {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first argument keep this from being read as the
            // declaration of a function.
            const std::vector<uint8_t> picture((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
            // Set again for each file, so that a picture looks for the files it names in its own
            // folder.
            options.picture_dir = entry.path().parent_path().string();
            const Timing t = Draw(picture, options, repeat);
            corpus_ms += t.ms;
            corpus_kb += static_cast<double>(picture.size()) / 1024;
            if (t.work > largest_work) {
                largest_work = t.work;
                largest = entry.path().filename().string();
            }
        }
        // Total time over total size, so each file counts by its length: 1 KB in 2 ms and 3 KB in
        // 2 ms give 4 / 4 = 1 ms/KB, where averaging the two rates would give 1.33.
        const double mean = corpus_ms / corpus_kb;
        std::printf("%s set: corpus mean %.4f ms/KB; largest work %llu units (%s)\n",
                    complete ? "complete" : "viewer",
                    mean,
                    static_cast<unsigned long long>(largest_work),
                    largest.c_str());
        std::printf("  %-30s %9s %8s %9s %12s %s\n",
                    "family",
                    "ms/KB",
                    "x mean",
                    "ms/64KB",
                    "work",
                    "limit");
        // From here on names are looked up in the temporary folder, in place of the corpus folder
        // that the loop above left set.
        options.picture_dir = dir.string();
        // Every scene that a picture plays is the picture itself.
        for (const Family& family : families) {
            if (family.complete_only && !complete) {
                continue;
            }
            const std::vector<uint8_t> picture = Bytes(family.picture);
            // Opening the file truncates it, so nothing of a longer picture from the family before
            // is left behind. It must be written before Draw, since the scene families play it
            // from disk.
            std::ofstream(dir / "HOSTILE.RIP", std::ios::binary)
                    .write(family.picture.data(),
                           static_cast<std::streamsize>(family.picture.size()));
            const Timing t = Draw(picture, options, repeat);
            // Divides by the real size, which can be below 64 KB: the maze's 63,053 bytes count as
            // 61.6 KB.
            const double per_kb = t.ms / (static_cast<double>(picture.size()) / 1024);
            // The "ms/64KB" column is the time of the whole picture as measured, not scaled up to
            // a full 64 KB. The "x mean" column compares with the corpus mean of the same command
            // set, so the two tables have different yardsticks.
            std::printf("  %-30s %9.4f %8.1f %9.1f %12llu %s\n",
                        family.name,
                        per_kb,
                        per_kb / mean,
                        t.ms,
                        static_cast<unsigned long long>(t.work),
                        t.limited ? "reached" : "-");
        }
        std::printf("\n");
    }
    fs::remove_all(dir);
    return 0;
}
