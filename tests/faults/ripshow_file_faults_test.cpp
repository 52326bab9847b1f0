// The viewer and rip2png, run as the built programs, on picture files that are not ordinary
// pictures: unreadable, a directory, a FIFO, empty, a lone byte 26, and 50 MB of one command
// without a line end. Each run has a time limit: it must end with its documented line and exit
// code, or draw what it can, and never hang. The big file's run also bounds the peak memory.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "png/png_writer.h"

namespace {

namespace fs = std::filesystem;

const std::string Ripshow = RIPSHOW_PATH;
const std::string Rip2png = RIP2PNG_PATH;
const std::string ClosingLines = std::string(65, ' ') + "\n" + std::string(32, ' ') + "\n";
constexpr uid_t NobodyUid = 65534;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif

class RipshowFileFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Upper-case letters only, so that the name the viewer shows is the name as made.
        std::string pattern = (fs::temp_directory_path() / "RIPFAULTS-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::permissions(m_dir,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    std::string Make(const std::string& name, const std::string& bytes) const
    {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    static std::string UpperCase(std::string text)
    {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 32);
            }
        }
        return text;
    }

    faults::ChildResult Show(const std::string& picture,
                             int time_limit_s = 30,
                             std::optional<uid_t> run_as = std::nullopt,
                             const std::string& program = Ripshow) const
    {
        faults::ChildOptions options;
        options.time_limit_s = time_limit_s;
        options.run_as = run_as;
        return faults::RunChild({program, picture}, options);
    }
    faults::ChildResult
    Render(const std::string& picture, const std::string& png, int time_limit_s = 30) const
    {
        faults::ChildOptions options;
        options.time_limit_s = time_limit_s;
        return faults::RunChild({Rip2png, picture, png}, options);
    }

    fs::path m_dir;
};

// The whole output is the run-time error line of that number.
bool IsRunTimeErrorLine(const std::string& out, int number)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return std::regex_match(out,
                            std::regex(std::string("Runtime error ") + digits +
                                       " at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"));
}

// The picture as rip2png draws it, or an empty image when it could not.
frontends::RgbImage ReadImage(const std::string& path)
{
    std::string error;
    std::optional<frontends::RgbImage> image = frontends::ReadPng(path, &error);
    return image ? *image : frontends::RgbImage{};
}

bool AllBlack(const frontends::RgbImage& image)
{
    for (uint8_t value : image.rgb) {
        if (value != 0) {
            return false;
        }
    }
    return !image.rgb.empty();
}

TEST_F(RipshowFileFaults, UnreadableFile)
{
    const std::string picture = Make("LOCKED.RIP", "!|c0F|L00001111\r\n");
    fs::permissions(picture, fs::perms::none);
    if (geteuid() == 0) {
        // Root reads the file whatever its mode: it is shown like any other.
        const faults::ChildResult as_root = Show(picture);
        EXPECT_FALSE(as_root.timed_out) << faults::Describe(as_root);
        EXPECT_EQ(as_root.exit_code, 0) << faults::Describe(as_root);
        EXPECT_EQ(as_root.out, ClosingLines) << faults::Describe(as_root);
        // Anyone else is refused at the open: access denied, run-time error 5. The viewer runs
        // from a copy in the test's own folder, since a build tree under root's home cannot be
        // reached by nobody.
        if (::access(Ripshow.c_str(), X_OK) == 0) {
            const fs::path copy = m_dir / "ripshow";
            fs::copy_file(Ripshow, copy);
            fs::permissions(copy,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
            const faults::ChildResult as_nobody = Show(picture, 30, NobodyUid, copy.string());
            ASSERT_NE(as_nobody.exit_code, 126)
                    << "cannot run the viewer as nobody: " << faults::Describe(as_nobody);
            EXPECT_EQ(as_nobody.exit_code, 5) << faults::Describe(as_nobody);
            EXPECT_TRUE(IsRunTimeErrorLine(as_nobody.out, 5)) << faults::Describe(as_nobody);
        }
    } else {
        const faults::ChildResult result = Show(picture);
        EXPECT_EQ(result.exit_code, 5) << faults::Describe(result);
        EXPECT_TRUE(IsRunTimeErrorLine(result.out, 5)) << faults::Describe(result);
    }
}

TEST_F(RipshowFileFaults, DirectoryDoesNotExist)
{
    fs::create_directory(m_dir / "PICS.RIP");
    const faults::ChildResult result = Show(PathOf("PICS.RIP"));
    EXPECT_EQ(result.exit_code, 255) << faults::Describe(result);
    EXPECT_EQ(result.out, "Error: " + UpperCase(PathOf("PICS.RIP")) + " does not exist.\n")
            << faults::Describe(result);

    const faults::ChildResult rendered = Render(PathOf("PICS.RIP"), PathOf("pics.png"));
    EXPECT_FALSE(rendered.timed_out) << faults::Describe(rendered);
    EXPECT_EQ(rendered.exit_code, 1) << faults::Describe(rendered);
    EXPECT_FALSE(fs::exists(PathOf("pics.png")));
}

TEST_F(RipshowFileFaults, FifoDoesNotHangTheViewerAndIsAStreamForRip2png)
{
    ASSERT_EQ(mkfifo(PathOf("PIPE.RIP").c_str(), 0644), 0);
    // No writer ever comes: the viewer must not wait for one. It refuses a file that is not a
    // regular file at the open, with access denied.
    const faults::ChildResult result = Show(PathOf("PIPE.RIP"), 20);
    EXPECT_FALSE(result.timed_out) << faults::Describe(result);
    EXPECT_EQ(result.exit_code, 5) << faults::Describe(result);
    EXPECT_TRUE(IsRunTimeErrorLine(result.out, 5)) << faults::Describe(result);

    // rip2png reads a FIFO as a stream, as it reads a pipe: to its end, once a writer comes.
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int fd = open(PathOf("PIPE.RIP").c_str(), O_WRONLY);
        const char picture[] = "!|c0E|L00001111\r\n";
        _exit(fd >= 0 && write(fd, picture, sizeof picture - 1) > 0 ? 0 : 1);
    }
    const faults::ChildResult rendered = Render(PathOf("PIPE.RIP"), PathOf("pipe.png"), 20);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_FALSE(rendered.timed_out) << faults::Describe(rendered);
    EXPECT_EQ(rendered.exit_code, 0) << faults::Describe(rendered);
    EXPECT_TRUE(fs::exists(PathOf("pipe.png")));
}

TEST_F(RipshowFileFaults, EmptyAndLoneCtrlZDrawNothing)
{
    for (const std::string& bytes : {std::string(), std::string(1, '\x1a')}) {
        SCOPED_TRACE(bytes.empty() ? "empty file" : "a lone byte 26");
        const std::string picture = Make("NOTHING.RIP", bytes);
        const faults::ChildResult result = Show(picture);
        EXPECT_FALSE(result.timed_out) << faults::Describe(result);
        EXPECT_EQ(result.exit_code, 0) << faults::Describe(result);
        EXPECT_EQ(result.out, ClosingLines) << faults::Describe(result);

        const faults::ChildResult rendered = Render(picture, PathOf("nothing.png"));
        EXPECT_EQ(rendered.exit_code, 0) << faults::Describe(rendered);
        const frontends::RgbImage image = ReadImage(PathOf("nothing.png"));
        EXPECT_EQ(image.width, 640);
        EXPECT_EQ(image.height, 350);
        EXPECT_TRUE(AllBlack(image));
    }
}

TEST_F(RipshowFileFaults, FiftyMegabytesOfOneCommandDrawWhatTheyCan)
{
    // A line from (0, 0) to (37, 37) followed by 50 MB more of the same command and no line
    // end: the command keeps its first 2064 characters, and the line is drawn as if the rest
    // were not there.
    const std::string head = "!|L00001111";
    const std::string picture = PathOf("HUGE.RIP");
    {
        std::ofstream out(picture, std::ios::binary);
        out << head;
        const std::string chunk(1 << 20, '1');
        for (int i = 0; i < 50; ++i) {
            out << chunk;
        }
    }
    const std::string small = Make("SMALL.RIP", head + "\r\n");

    const faults::ChildResult result = Show(picture, 240);
    EXPECT_FALSE(result.timed_out) << faults::Describe(result);
    EXPECT_EQ(result.exit_code, 0) << faults::Describe(result);
    EXPECT_EQ(result.out, ClosingLines) << faults::Describe(result);
    if (!UnderSanitizer) {
        // The file is read through a 4095-byte buffer: its size must not show in the memory.
        EXPECT_LT(result.max_rss_kb, 32 * 1024) << faults::Describe(result);
    }

    const faults::ChildResult rendered = Render(picture, PathOf("huge.png"), 240);
    ASSERT_EQ(rendered.exit_code, 0) << faults::Describe(rendered);
    ASSERT_EQ(Render(small, PathOf("small.png")).exit_code, 0);
    const frontends::RgbImage huge_image = ReadImage(PathOf("huge.png"));
    const frontends::RgbImage small_image = ReadImage(PathOf("small.png"));
    EXPECT_FALSE(AllBlack(small_image));
    EXPECT_TRUE(huge_image.rgb == small_image.rgb);
}

} // namespace
