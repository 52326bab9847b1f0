/*
 * Checks the animation mode of rip2png against files it really writes, both by calling
 * WriteAnimation in the test process and by running the built program through the shell. Results
 * are read back with the GIF and APNG readers and compared with stills, with arrival times taken
 * from PlaybackSchedule, or byte for byte with a reference run. Each test works in the fixture's
 * scratch folder and often asserts the exact list of names left there, so helpers remove their own
 * side files before that list is taken. The last tests fork child processes or start many threads
 * to show that temporary files vanish when a signal ends the process and that no output is lost
 * under load.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "frontends/animation/apng_frames.h"
#include "frontends/animation/gif_frames.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "rip2png/animate.h"
#include "rip2png/output_file.h"
#include "ripshow/playback.h"
#include "ripshow/ripshow.h"
#include "support/golden.h"

namespace {

namespace fs = std::filesystem;

// Must be an absolute path, because RunIn changes folder before starting it. Still also hands it
// to RenderPicture as the program's own path.
const std::string ProgramPath = std::string(PROJECT_BINARY_DIR) + "/bin/rip2png";

// The animation of the picture file at path, drawn with the fonts beside rip2png and the icons
// of the picture's folder, as rip2png draws it.
bool Animate(const std::string& path,
             const std::string& output,
             rip2png::AnimationOptions options,
             rip2png::AnimationStats* stats,
             std::string& error)
{
    // A file that cannot be read arrives here as an empty string, so it is animated as an empty
    // picture and not reported at this point. The span below only views these bytes, which
    // therefore have to live until WriteAnimation returns.
    const std::string bytes = test_support::ReadFileBytes(path);
    // The options parameter is a copy, so the folders and input name set here replace what the
    // caller put there without reaching the caller's object, which tests reuse for several runs.
    options.render.font_dir = std::string(PROJECT_BINARY_DIR) + "/bin/FONTS";
    options.render.picture_dir = std::filesystem::path(path).parent_path().string();
    options.input_name = path;
    return rip2png::WriteAnimation(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
            output,
            options,
            stats,
            error);
}

// Gives each test an empty folder of its own. The folder name depends only on the process id, so
// all tests in one process share it in turn, and TearDown has to remove it or the next test would
// find stray names in its listing.
class AnimateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("animate-test-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The still that rip2png writes: the frame as RenderPicture leaves it.
    static std::vector<uint8_t> Still(const std::string& picture, ripshow::CommandSet set)
    {
        // The host is declared after the machine and so is destroyed before it, which is why the
        // pointer is cleared once drawing is done. The picture stays in the machine, and
        // FrameToRgb reads it from there without a host.
        auto machine = std::make_unique<pc::Machine>();
        frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
        machine->host = &host;
        ripshow::RenderOptions options;
        options.command_set = set;
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one. After a failure the caller still gets a frame to compare.
        EXPECT_EQ(ripshow::RenderPicture(*machine, ProgramPath, picture, options), 0);
        machine->host = nullptr;
        return frontends::FrameToRgb(*machine).rgb;
    }

    fs::path dir;
};

TEST_F(AnimateTest, TheLastFrameIsTheStillAndTheFramesCoverTheArrivalTime)
{
    // Every corpus picture, in both command sets: the finished animation is the still image,
    // and its frames last as long as the picture took to arrive.
    int pictures = 0;
    for (const auto& entry : fs::directory_iterator(CORPUS_DIR)) {
        // The match is exact, so a name ending in ".RIP" would be passed over.
        if (entry.path().extension() != ".rip") {
            continue;
        }
        ++pictures;
        const std::string picture = entry.path().string();
        for (const ripshow::CommandSet set :
             {ripshow::CommandSet::Viewer, ripshow::CommandSet::Complete}) {
            SCOPED_TRACE(picture + (set == ripshow::CommandSet::Complete ? " complete" : ""));
            rip2png::AnimationOptions options;
            options.render.command_set = set;
            rip2png::AnimationStats stats;
            std::string error;
            const std::string out = (dir / "out.gif").string();
            ASSERT_TRUE(Animate(picture, out, options, &stats, error)) << error;
            // No rates are set in options, so this schedule has to repeat the defaults of
            // AnimationOptions: 14400 bit/s and 100,000 microseconds a frame, which is 10 frames a
            // second. Changing those defaults means changing these numbers.
            const ripshow::PlaybackSchedule schedule(14400, 100'000);
            // Frames are numbered from 0, so the frame in which the last byte arrives, plus one,
            // is the number of frames taken.
            EXPECT_EQ(stats.frames_taken,
                      schedule.FrameOfByte(fs::file_size(entry.path()) - 1) + 1);
            // Frames that look the same as the one before are merged into it, so fewer may be
            // written than were taken.
            EXPECT_LE(stats.frames_written, static_cast<int>(stats.frames_taken));

            const animation_test::ReadGif gif = animation_test::ReadAnimatedGif(out);
            ASSERT_TRUE(gif.ok);
            ASSERT_EQ(static_cast<int>(gif.frames.size()), stats.images);
            // The finished animation must end on exactly the pixels that the still mode gives for
            // the same command set.
            EXPECT_EQ(gif.frames.back().rgb, Still(picture, set));
            // The frames last until the whole picture had arrived, then the still is held.
            EXPECT_GE(gif.frames.back().delay_cs, 500);
            uint64_t playing_cs = 0;
            for (const animation_test::ShownFrame& frame : gif.frames) {
                playing_cs += static_cast<uint64_t>(frame.delay_cs);
            }
            // The hold of 5,000,000 microseconds is added, then the sum is rounded to the nearest
            // centisecond. A duration of 1,236,000 gives 6,241,000 / 10,000 = 624. Since the sum
            // of all delays is compared, rounding single delays must not add up to a drift over a
            // long animation.
            EXPECT_EQ(playing_cs, (stats.duration_us + 5'000'000 + 5'000) / 10'000);
            // The duration runs to the start of the last frame taken and leaves out the hold.
            EXPECT_EQ(stats.duration_us, schedule.TimeUs(stats.frames_taken - 1));

            // The animated PNG shows the same frames, and the still outside its animation.
            const std::string png = (dir / "out.png").string();
            ASSERT_TRUE(Animate(picture, png, options, &stats, error)) << error;
            const animation_test::ReadApng apng = animation_test::ReadAnimatedPng(png);
            ASSERT_TRUE(apng.ok);
            // Equal counts are required before the loop indexes both lists with one counter.
            ASSERT_EQ(apng.frames.size(), gif.frames.size());
            for (std::size_t i = 0; i < gif.frames.size(); ++i) {
                ASSERT_EQ(apng.frames[i].rgb, gif.frames[i].rgb) << "frame " << i;
                ASSERT_EQ(apng.frames[i].delay_cs, gif.frames[i].delay_cs) << "frame " << i;
            }
            EXPECT_EQ(apng.still, gif.frames.back().rgb);
        }
    }
    // An empty corpus folder would leave the loop without a single check and let the test pass.
    EXPECT_GT(pictures, 20);
}

// Rebuilds from the delays when each image is shown, and checks that every line is visible from
// the moment its command is complete and not earlier.
TEST_F(AnimateTest, EachFrameShowsTheCommandsThatHadArrivedByItsTime)
{
    // Forty white lines, one a command, on rows 0, 2, 4 and so on: 2400 bit/s and 20 frames a
    // second give 12 bytes a frame.
    std::string picture = "!|c0F\r\n";
    std::vector<uint64_t> ends;
    for (int row = 0; row < 40; ++row) {
        const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // Coordinates are two base-36 digits. For row 20 the line lies at y = 40, and 40 / 36 = 1
        // with remainder 4 gives "14".
        const std::string y = {digits[(2 * row) / 36], digits[(2 * row) % 36]};
        // Each command line is 13 bytes long, one more than the 12 that arrive in a frame. That is
        // what keeps two lines from being completed in the same frame, so the count of 41 below
        // depends on this length.
        picture += "!|L00" + y + "HS" + y + "\r\n";
        // A count of bytes, not an index: the line is complete once this many have arrived. The
        // first command line brings the picture from 7 to 20 bytes, so its entry is 19.
        ends.push_back(picture.size() - 1); // through the CR
    }
    const std::string path = (dir / "lines.rip").string();
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before Animate reads it.
    std::ofstream(path, std::ios::binary) << picture;
    rip2png::AnimationOptions options;
    options.baud = 2400;
    options.fps = 20;
    rip2png::AnimationStats stats;
    std::string error;
    const std::string out = (dir / "lines.gif").string();
    ASSERT_TRUE(Animate(path, out, options, &stats, error)) << error;
    const animation_test::ReadGif gif = animation_test::ReadAnimatedGif(out);
    ASSERT_TRUE(gif.ok);
    // Every line command changes the screen, and no two end in the same frame, so each one
    // ends its own frame; the frames of the colour command and the start merge.
    EXPECT_EQ(gif.frames.size(), 41u);
    const ripshow::PlaybackSchedule schedule(2400, 50'000);
    int time_cs = 0;
    for (const animation_test::ShownFrame& frame : gif.frames) {
        // At 20 frames a second a frame lasts 5 cs, so an image that starts at 35 cs belongs to
        // frame 7 of the schedule.
        const uint64_t arrived = schedule.BytesAtFrame(static_cast<uint64_t>(time_cs) / 5);
        for (int row = 0; row < 40; ++row) {
            // The red byte of the leftmost pixel in the line's row, with 640 pixels of 3 bytes to
            // a row: for row 3 the offset is 6 * 640 * 3 = 11520. The lines start at x = 0, so
            // this one pixel tells black background from white line.
            const uint8_t shown = frame.rgb[static_cast<std::size_t>(2 * row) * 640 * 3];
            // Comparing the two truth values catches a line shown too late as well as one shown
            // too early.
            EXPECT_EQ(shown != 0, ends[static_cast<std::size_t>(row)] <= arrived)
                    << "row " << 2 * row << " at " << time_cs << " cs";
        }
        // Advanced only after the checks, so that time_cs is the start of the image being checked
        // and not its end.
        time_cs += frame.delay_cs;
    }
}

// Arguments are split by the shell, so paths in them must hold no spaces. The result is the exit
// code, or -1, which no case expects, when the shell did not exit normally.
int RunRip2Png(const std::string& arguments)
{
    const std::string command = ProgramPath + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs each command line with the scratch folder otherwise empty, since the picture is read from
// the corpus. Code 2 stands for a command line that is refused, and code 1 for an input or output
// that fails although the command line is well formed.
TEST_F(AnimateTest, CommandLine)
{
    const std::string picture = std::string(CORPUS_DIR) + "/top-acoma.rip";
    const std::string gif = (dir / "a.gif").string();
    // The upper-case ending shows that the output format is chosen without regard to case.
    const std::string png = (dir / "a.PNG").string();
    struct Case {
        std::string arguments;
        int code;
        std::string written; // the file that must be there afterwards, if any
    };
    const std::string animate = "--animate " + picture + " ";
    const std::vector<Case> cases = {
            {               animate + gif + " --baud 9600 --fps 25", 0, gif},
            {                         animate + gif + " --complete", 0, gif},
            {                                         animate + png, 0, png},
            {                                "--animate " + picture, 2,  ""},
            {                            animate + gif + " --fps 0", 2,  ""},
            {                           animate + gif + " --fps 51", 2,  ""},
            {                       animate + gif + " --baud 9600x", 2,  ""},
            {                             animate + gif + " --baud", 2,  ""},
            {                             animate + gif + " --loud", 2,  ""},
            {                    animate + (dir / "a.bmp").string(), 2,  ""},
            {"--animate " + (dir / "none.rip").string() + " " + gif, 1,  ""},
            {               "--animate " + dir.string() + " " + gif, 1,  ""},
            {             animate + (dir / "no" / "a.gif").string(), 1,  ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunRip2Png(c.arguments), c.code) << c.arguments;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            // Any other name fails here, so a temporary file or a partial image left by a failed
            // run is noticed too.
            EXPECT_EQ(entry.path().string(), c.written) << c.arguments;
            ++files;
        }
        EXPECT_EQ(files, c.written.empty() ? 0 : 1) << c.arguments;
        if (!c.written.empty()) {
            EXPECT_TRUE(c.written == gif ? animation_test::ReadAnimatedGif(gif).ok
                                         : animation_test::ReadAnimatedPng(png).ok);
            // The next case counts the files in the folder and needs it empty again.
            fs::remove(c.written);
        }
    }
}

using test_support::ReadFileBytes;

// Runs rip2png with arguments through the shell in folder; what it prints goes to err.
int RunIn(const fs::path& folder, const std::string& arguments, std::string* err = nullptr)
{
    // Standard output is left alone so that arguments can redirect it themselves, as in "-
    // >out.gif". Relative names in arguments are resolved in folder, because the shell has moved
    // there first.
    const std::string command = "cd " + folder.string() + " && " + ProgramPath + " " + arguments +
                                " 2>" + (folder / "err.txt").string();
    const int status = std::system(command.c_str());
    if (err != nullptr) {
        *err = ReadFileBytes(folder / "err.txt");
    }
    // Removed after it has been read, so that a later listing of the folder shows only what the
    // program left.
    fs::remove(folder / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The names in folder, sorted.
std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no particular order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A picture that redraws the whole screen in another colour with every bar: at 2400 bit/s and
// 50 frames a second each bar is an image of its own, so a long run and a large file.
std::string Bars(int count)
{
    // Each bar adds 16 bytes and covers x 0 to 639 and y 0 to 349, the whole screen. At 2400 bit/s
    // and 50 frames a second 4.8 bytes arrive in a frame, so a bar takes more than three frames.
    // Bars(60) makes 1 + 960 + 2 = 963 bytes, about 4 seconds of arrival.
    std::string picture = "!";
    for (int i = 0; i < count; ++i) {
        char bar[32];
        std::snprintf(bar, sizeof bar, "|S01%02d|B0000HR9P", 1 + i % 15);
        picture += bar;
    }
    return picture + "\r\n";
}

// Makes three reference animations with one plain spelling each, then requires every other
// spelling, order or redirection to give the same bytes as its reference.
TEST_F(AnimateTest, OptionsAreSpelledAsInTheStillMode)
{
    const std::string picture = std::string(CORPUS_DIR) + "/top-acoma.rip";
    fs::copy_file(picture, dir / "p.rip");
    // The folder is left empty, so naming it as the icon folder is accepted but must not alter the
    // output.
    fs::create_directories(dir / "icons");
    ASSERT_EQ(RunIn(dir, "--animate p.rip fps5.gif --fps 5"), 0);
    ASSERT_EQ(RunIn(dir, "--animate p.rip baud2400.gif --baud 2400"), 0);
    ASSERT_EQ(RunIn(dir, "--animate p.rip plain.gif"), 0);
    const std::string fps5 = ReadFileBytes(dir / "fps5.gif");
    const std::string baud2400 = ReadFileBytes(dir / "baud2400.gif");
    const std::string plain = ReadFileBytes(dir / "plain.gif");
    // If an option had no effect, its reference would equal the plain one and the comparisons
    // below could not tell whether the option was read.
    ASSERT_NE(fps5, plain);
    ASSERT_NE(baud2400, plain);
    struct Case {
        std::string arguments;
        // Refers to one of the three strings above, which outlive the table, and so avoids copying
        // a whole animation into each row.
        const std::string& expected;
    };
    const std::vector<Case> cases = {
            {         "--animate p.rip out.gif --fps=5",     fps5},
            {         "p.rip --fps 5 out.gif --animate",     fps5},
            {     "--animate --baud=2400 p.rip out.gif", baud2400},
            {"--animate p.rip out.gif --icon-dir=icons",    plain},
            {"--animate p.rip out.gif --icon-dir icons",    plain},
            {              "-q --animate p.rip out.gif",    plain},
            {         "--animate --quiet p.rip out.gif",    plain},
            {              "--animate p.rip -- out.gif",    plain},
            {              "--animate - out.gif <p.rip",    plain},
            {              "--animate p.rip - >out.gif",    plain},
            {           "--animate - - <p.rip >out.gif",    plain},
            {        "--animate --strict p.rip out.gif",    plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string err;
        EXPECT_EQ(RunIn(dir, c.arguments, &err), 0) << err;
        EXPECT_EQ(ReadFileBytes(dir / "out.gif"), c.expected);
        // Otherwise a run that wrote nothing would be compared with the file of the case before
        // and pass.
        fs::remove(dir / "out.gif");
    }
    // -n keeps an existing animation.
    fs::copy_file(dir / "fps5.gif", dir / "kept.gif");
    // Without -n this command would write the plain animation, which is known to differ from fps5,
    // so unchanged bytes prove that the file was kept.
    EXPECT_EQ(RunIn(dir, "--animate -n p.rip kept.gif"), 0);
    EXPECT_EQ(ReadFileBytes(dir / "kept.gif"), fps5);
    // A name starting with a dash, after "--".
    fs::copy_file(dir / "p.rip", dir / "-dash.rip");
    EXPECT_EQ(RunIn(dir, "--animate -- -dash.rip out.gif"), 0);
    EXPECT_EQ(ReadFileBytes(dir / "out.gif"), plain);
}

TEST_F(AnimateTest, RatesAreBoundedAtTheirLimits)
{
    std::ofstream(dir / "p.rip", std::ios::binary) << "!|c0F|L00001010\r\n";
    struct Case {
        const char* options;
        int code;
        const char* message;
    };
    // Both ends of each range are accepted, and the values just outside are refused with the
    // message that names the range. "nan" needs its own row because each ordered comparison with
    // it is false, so a test for "too small or too large" alone would let it through.
    const Case cases[] = {
            {                "--fps 0.1", 0,                                                 ""},
            {                 "--fps 50", 0,                                                 ""},
            {            "--fps 0.09999", 2,     "--fps takes frames per second from 0.1 to 50"},
            {              "--fps 50.01", 2,     "--fps takes frames per second from 0.1 to 50"},
            {              "--fps 1e-13", 2,     "--fps takes frames per second from 0.1 to 50"},
            {                "--fps nan", 2,     "--fps takes frames per second from 0.1 to 50"},
            {                "--baud 50", 0,                                                 ""},
            {          "--baud 10000000", 0,                                                 ""},
            {                "--baud 49", 2, "--baud takes bits per second from 50 to 10000000"},
            {          "--baud 10000001", 2, "--baud takes bits per second from 50 to 10000000"},
            {"--fps 0.1 --baud 10000000", 0,                                                 ""},
            {       "--fps 50 --baud 50", 0,                                                 ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string err;
        EXPECT_EQ(RunIn(dir, std::string("--animate p.rip out.gif ") + c.options, &err), c.code)
                << err;
        // An empty message is found at position 0 of any text, so the accepted rows pass here
        // whatever was printed.
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(fs::exists(dir / "out.gif"), c.code == 0);
        fs::remove(dir / "out.gif");
    }
    // The rates belong to --animate.
    std::string err;
    EXPECT_EQ(RunIn(dir, "p.rip out.png --fps 5", &err), 2);
    EXPECT_NE(err.find("--fps is for --animate"), std::string::npos) << err;
}

// Writes the animation once under the default limits to learn its size, then repeats it with
// limits set at and just below that size.
TEST_F(AnimateTest, OneAnimationIsCappedInImagesAndBytes)
{
    const std::string path = (dir / "bars.rip").string();
    std::ofstream(path, std::ios::binary) << Bars(60);
    rip2png::AnimationOptions options;
    options.baud = 2400;
    options.fps = 50;
    // The APNG holds its frames back until the end, so its size is checked as it grows.
    for (const std::string name : {"bars.gif", "bars.png"}) {
        SCOPED_TRACE(name);
        // The options object is shared by both formats, and the last case leaves max_bytes at
        // 1000, so the defaults have to be put back before the measuring run.
        options.max_images = rip2png::AnimationOptions{}.max_images;
        options.max_bytes = rip2png::AnimationOptions{}.max_bytes;
        rip2png::AnimationStats stats;
        std::string error;
        const std::string out = (dir / name).string();
        ASSERT_TRUE(Animate(path, out, options, &stats, error)) << error;
        const int images = stats.images;
        const auto bytes = static_cast<uint64_t>(fs::file_size(out));
        ASSERT_GT(images, 10);
        fs::remove(out);
        struct Case {
            int max_images;
            uint64_t max_bytes;
            const char* message; // empty when the animation is written
        };
        // The limits are inclusive: exactly the measured images and bytes are allowed, and one
        // image or one byte less is refused. The row with 1000 bytes passes the limit long before
        // the end.
        const Case cases[] = {
                {    images,     bytes,                     ""},
                {images - 1,     bytes, "would have more than"},
                {    images, bytes - 1, "would be larger than"},
                {    images,      1000, "would be larger than"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.max_images) + " images, " + std::to_string(c.max_bytes) +
                         " bytes");
            options.max_images = c.max_images;
            options.max_bytes = c.max_bytes;
            // Cleared so that a message from the case before cannot satisfy the search below.
            error.clear();
            const bool written = Animate(path, out, options, &stats, error);
            EXPECT_EQ(written, std::string(c.message).empty()) << error;
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            // In name order both "bars.gif" and "bars.png" come before "bars.rip", as NamesIn
            // lists them. A refused run must leave the picture alone in the folder, with no
            // partial or temporary file.
            const std::vector<std::string> left =
                    written ? std::vector<std::string>{name, "bars.rip"}
                            : std::vector<std::string>{"bars.rip"};
            EXPECT_EQ(NamesIn(dir), left);
            fs::remove(out);
        }
    }
}

TEST_F(AnimateTest, AnOutputThatIsASymbolicLinkIsWrittenThrough)
{
    const std::string picture = std::string(CORPUS_DIR) + "/top-acoma.rip";
    fs::copy_file(picture, dir / "p.rip");
    ASSERT_EQ(RunIn(dir, "--animate p.rip expected.gif"), 0);
    fs::create_directories(dir / "store");
    std::ofstream(dir / "store" / "old.gif", std::ios::binary) << "GIF89a old";
    // The target is relative, and the system resolves it from the folder that holds the link, not
    // from the current one.
    fs::create_symlink("store/old.gif", dir / "link.gif");
    std::string err;
    EXPECT_EQ(RunIn(dir, "--animate p.rip link.gif", &err), 0) << err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.gif"));
    EXPECT_EQ(ReadFileBytes(dir / "store" / "old.gif"), ReadFileBytes(dir / "expected.gif"));
    // The temporary file used for the replacement must be gone from the target's folder as well.
    EXPECT_EQ(NamesIn(dir / "store"), std::vector<std::string>{"old.gif"});
    // A link to nothing is not followed into a new file.
    fs::create_symlink("store/none.gif", dir / "dangling.gif");
    EXPECT_EQ(RunIn(dir, "--animate p.rip dangling.gif", &err), 1);
    EXPECT_NE(err.find("symbolic link to a file that does not exist"), std::string::npos) << err;
    EXPECT_EQ(NamesIn(dir / "store"), std::vector<std::string>{"old.gif"});
}

// Lets the output outgrow a file-size limit and expects an ordinary error exit with the old file
// untouched. By default the system ends a process that passes this limit with SIGXFSZ, so the exit
// code of 1 also shows that the program outlives that signal and reports the failed write.
TEST_F(AnimateTest, AFileSizeLimitIsAWriteErrorThatLeavesNothing)
{
    std::ofstream(dir / "bars.rip", std::ios::binary) << Bars(200);
    for (const char* name : {"old.gif", "old.png"}) {
        SCOPED_TRACE(name);
        std::ofstream(dir / name, std::ios::binary) << "GIF89a old";
        // With exec the program takes the shell's place, so the status below is its own. The names
        // stay relative because the expected message repeats them exactly.
        const std::string command = "cd " + dir.string() + " && ulimit -f 20 && exec " +
                                    ProgramPath + " --animate bars.rip " + name +
                                    " --fps 50 --baud 2400 2>err.txt";
        const int status = std::system(command.c_str());
        const std::string err = ReadFileBytes(dir / "err.txt");
        fs::remove(dir / "err.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << " " << err;
        EXPECT_EQ(err, std::string("rip2png: cannot write ") + name + ": File too large\n");
        EXPECT_EQ(ReadFileBytes(dir / name), "GIF89a old");
        EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"bars.rip", name}));
        fs::remove(dir / name);
    }
}

TEST_F(AnimateTest, ASignalRemovesEveryTemporaryFileOpenInAnyThread)
{
    // Four threads each hold ten files open when the process is ended by a signal: every one
    // of the forty temporary files goes, and the files written before stay.
    std::ofstream(dir / "kept.png", std::ios::binary) << "";
    // The signal has to end a process, so the work is done in a child and judged by the parent.
    // The child reports trouble by exit code: 1 when a file could not be opened or written, 2 when
    // the number of files is wrong, 3 when it outlived the signal.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rip2png::InstallTemporaryFileCleanup();
        // Sized before the threads start, so that each thread fills its own ten elements without a
        // lock and nothing is moved. The files are owned here and not in the threads, which keeps
        // them open after the threads have ended.
        std::vector<std::unique_ptr<rip2png::SafeOutputFile>> files(40);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = t * 10; i < t * 10 + 10; ++i) {
                    auto& file = files[static_cast<std::size_t>(i)];
                    file = std::make_unique<rip2png::SafeOutputFile>();
                    const std::string path = (dir / ("out" + std::to_string(i) + ".png")).string();
                    const uint8_t byte = 1;
                    if (!file->Open(path,
                                    rip2png::ExistingTarget::Replace,
                                    rip2png::Replaceable::Png)
                                 .error.empty() ||
                        !file->Write(&byte, 1)) {
                        // _exit skips destructors and exit handlers, which in this child are
                        // copies of the test program's own and must not run twice.
                        _exit(1);
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Forty temporary files and the one written before.
        if (NamesIn(dir).size() != 41) {
            _exit(2);
        }
        raise(SIGTERM);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must end by the signal itself: cleaning up and then exiting with a code would fail
    // here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // No "out" name may appear either, because none of the files was committed.
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"kept.png"});
}

TEST_F(AnimateTest, MoreFilesAtOnceThanTheSignalTableHoldsWaitForASlot)
{
    // Eighty threads each hold a file open for a while: those past the table's 64 slots wait
    // for one to be given back, and every file is written whole.
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 80; ++t) {
        threads.emplace_back([&, t] {
            // Each file holds its own name without the ending, so a truncated file or one with
            // another thread's bytes shows up when the names are read back.
            const std::string name = "file" + std::to_string(t);
            rip2png::SafeOutputFile file;
            const rip2png::FileWriteResult opened = file.Open((dir / (name + ".png")).string(),
                                                              rip2png::ExistingTarget::Replace,
                                                              rip2png::Replaceable::Png);
            const std::vector<uint8_t> bytes(name.begin(), name.end());
            // Sleeping with the file open makes the threads overlap. With 64 slots and 80 threads,
            // at least 16 have to wait when all run together.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The steps depend on each other: nothing is written unless the file was opened, and
            // nothing is committed unless the write succeeded.
            const bool ok = opened.error.empty() && file.Write(bytes.data(), bytes.size()) &&
                            file.Commit().written;
            failures += ok ? 0 : 1;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    const std::vector<std::string> names = NamesIn(dir);
    EXPECT_EQ(names.size(), 80u);
    for (const std::string& name : names) {
        EXPECT_EQ(ReadFileBytes(dir / name) + ".png", name);
    }
}

TEST_F(AnimateTest, ASignalDuringTheAnimationLeavesNoTemporaryFile)
{
    // The picture is 48,003 bytes, about 200 seconds of arrival or 10,000 frames, which keeps the
    // run busy long enough to be interrupted.
    std::ofstream(dir / "bars.rip", std::ios::binary) << Bars(3000);
    std::ofstream(dir / "old.gif", std::ios::binary) << "GIF89a old";
    // The whole process group is signalled while the animation is being written; a run that
    // ended before the signal arrived proves nothing and is tried again.
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal_number);
        bool interrupted = false;
        for (int attempt = 0; attempt < 10 && !interrupted; ++attempt) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                setpgid(0, 0);
                const std::string bars = (dir / "bars.rip").string();
                const std::string old = (dir / "old.gif").string();
                execl(ProgramPath.c_str(),
                      ProgramPath.c_str(),
                      "--animate",
                      bars.c_str(),
                      old.c_str(),
                      "--fps",
                      "50",
                      "--baud",
                      "2400",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            // Parent and child both set the group, so it exists before the signal is sent
            // whichever of them runs first. The call may fail once the child has started the
            // program, but by then the child has made the group itself. Without a separate group,
            // the signal to -child could not be kept from the test program.
            setpgid(child, child);
            usleep(static_cast<useconds_t>(100'000 + 100'000 * attempt));
            kill(-child, signal_number);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // A run that finished or failed by itself, including exit code 127 when the program
            // could not be started, does not count as interrupted.
            interrupted = WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
            // Checked on every attempt, because a run that finished first must also leave just
            // these two names.
            EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"bars.rip", "old.gif"}))
                    << "attempt " << attempt;
            if (interrupted) {
                EXPECT_EQ(ReadFileBytes(dir / "old.gif"), "GIF89a old");
            } else {
                // A run that was not interrupted may have replaced the old image, so its content
                // is restored for the next attempt.
                std::ofstream(dir / "old.gif", std::ios::binary) << "GIF89a old";
            }
        }
        EXPECT_TRUE(interrupted) << "no run was still writing when the signal came";
    }
}

} // namespace
