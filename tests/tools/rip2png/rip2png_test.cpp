#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "headless/headless_host.h"
#include "pc/machine.h"
#include "png/png_writer.h"
#include "ripshow/ripshow.h"
#include "support/golden.h"

namespace {

namespace fs = std::filesystem;

// Runs rip2png as a program and keeps its exit code and output.
class Rip2PngTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        dir = fs::temp_directory_path() /
              ("rip2png-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path.string();
    }

    static std::string Slurp(const fs::path& path) { return test_support::ReadFileBytes(path); }

    // Runs in the test folder; arguments go through the shell as they are: quote what needs
    // it. Standard output goes to out, or to stdout_to when it is given.
    int Run(const std::string& arguments,
            const std::string& program = RIP2PNG_PATH,
            const std::string& stdout_to = "")
    {
        const std::string out_file = stdout_to.empty() ? (dir / "out.txt").string() : stdout_to;
        const std::string command = "cd " + dir.string() + " && " + program + " " + arguments +
                                    " >" + out_file + " 2>" + (dir / "err.txt").string();
        const int status = std::system(command.c_str());
        out = stdout_to.empty() ? Slurp(dir / "out.txt") : std::string();
        err = Slurp(dir / "err.txt");
        fs::remove(dir / "out.txt");
        fs::remove(dir / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs script with bash in the test folder, keeping standard error in err.
    int Bash(const std::string& script)
    {
        const std::string path = Write("script.sh", script);
        const std::string command = "cd " + dir.string() + " && bash " + path + " 2>err.txt";
        const int status = std::system(command.c_str());
        err = Slurp(dir / "err.txt");
        fs::remove(dir / "err.txt");
        fs::remove(path);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Every file under the test folder, relative to it, with its bytes.
    std::vector<std::pair<std::string, std::string>> Tree() const
    {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (!entry.is_directory()) {
                files.emplace_back(fs::relative(entry.path(), dir).string(), Slurp(entry.path()));
            }
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // A valid PNG of another picture, to stand for an image a user wants to keep.
    std::string GoodPng(const std::string& name)
    {
        const std::string source = Write("keep-source.rip", "!|c0E|L00001111\r\n");
        EXPECT_EQ(Run(source + " " + (dir / name).string()), 0) << err;
        fs::remove(source);
        return Slurp(dir / name);
    }

    fs::path dir;
    std::string out;
    std::string err;
};

constexpr const char* Picture = "!|c0E|L00001111|S0104|B1E0A1O0K\r\n";

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(Rip2PngTest, HelpAndVersion)
{
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_TRUE(Has(out, "usage: rip2png [OPTION]... INPUT OUTPUT.png")) << out;
    EXPECT_TRUE(Has(out, "-o DIR"));
    EXPECT_EQ(Run("--version"), 0);
    EXPECT_EQ(out, std::string("rip2png ") + PROJECT_VERSION + "\n");
}

TEST_F(Rip2PngTest, WrongCommandLinesExitWith2AndWriteNothing)
{
    Write("a.rip", Picture);
    Write("b.rip", Picture);
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
            {                                   "","no input given"                                                   },
            {                              "a.rip",                         "no output given"},
            {                  "a.rip b.rip c.png",          "more than two names without -o"},
 // A forgotten -o: the second picture is not written over.
            {                        "a.rip b.rip",
             "does not end in .png; to convert both pictures, write rip2png a.rip "
             "b.rip -o DIR"                                                                  },
            {                        "a.rip a.rip",                    "does not end in .png"},
            {                 "a.rip out.png -j 0",        "-j takes a number from 1 to 1024"},
            {         "a.rip out.png --max-work 0", "--max-work takes a number of work units"},
            {       "a.rip out.png --max-work=1e9", "--max-work takes a number of work units"},
            {           "a.rip out.png --max-work",               "--max-work needs a number"},
            {             "a.rip out.png --jobs=x",                   "--jobs takes a number"},
            {          "a.rip out.png --size 0x10",               "--size takes WIDTHxHEIGHT"},
            {           "a.rip out.png --size 160",               "--size takes WIDTHxHEIGHT"},
            {"a.rip out.png --size 10x10 --aspect",                "cannot be given together"},
            {                          "- -o pngs",          "standard input (-) has no name"},
            {                           "a.rip -o",                       "-o needs a folder"},
            {                    "a.rip -o x -o y",                       "-o is given twice"},
            {              "a.rip out.png --bogus",                  "unknown option --bogus"},
    };
    const auto before = Tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), 2);
        EXPECT_TRUE(Has(err, c.message)) << err;
        EXPECT_TRUE(Has(err, "usage:")) << err;
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(Rip2PngTest, WritesTheSameFrameAsTheViewerDrawsAsA16ColourPalettePng)
{
    const std::string input = Write("Pic.rip", Picture);
    const std::string output = (dir / "pic.png").string();
    ASSERT_EQ(Run(input + " " + output), 0) << err;
    std::string error;
    const std::optional<frontends::IndexedImage> image = frontends::ReadIndexedPng(output, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 350);

    pc::Machine machine;
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine.host = &host;
    ASSERT_EQ(ripshow::RenderPicture(machine, RIP2PNG_PATH, input), 0);
    machine.host = nullptr;
    const frontends::IndexedImage frame = frontends::CaptureFrame(machine);
    EXPECT_TRUE(frame.indexes == image->indexes);
    EXPECT_TRUE(frame.palette == image->palette);
    // Yellow (EGA 62) at the line's end, red (EGA 4) inside the bar.
    EXPECT_EQ(image->palette[image->indexes[37u * 640u + 37u]], (pc::Rgb888{0xFF, 0xFF, 0x55}));
    EXPECT_EQ(image->palette[image->indexes[15u * 640u + 55u]], (pc::Rgb888{0xAA, 0x00, 0x00}));
}

TEST_F(Rip2PngTest, AspectAndSizeWriteTheirShapes)
{
    const std::string input = Write("pic.rip", Picture);
    ASSERT_EQ(Run("--aspect pic.rip tall.png"), 0) << err;
    ASSERT_EQ(Run("pic.rip screen.png"), 0) << err;
    ASSERT_EQ(Run("--size=160x120 pic.rip thumb.png"), 0) << err;
    std::string error;
    const auto tall = frontends::ReadIndexedPng((dir / "tall.png").string(), &error);
    const auto screen = frontends::ReadIndexedPng((dir / "screen.png").string(), &error);
    const auto thumb = frontends::ReadPng((dir / "thumb.png").string(), &error);
    ASSERT_TRUE(tall && screen && thumb) << error;
    EXPECT_TRUE(frontends::StretchRows(*screen, 480).indexes == tall->indexes);
    EXPECT_TRUE(frontends::ScaleByArea(frontends::IndexedToRgb(*screen), 160, 120).rgb ==
                thumb->rgb);
    EXPECT_FALSE(frontends::ReadIndexedPng((dir / "thumb.png").string(), &error));
    // The drawing options of the viewer are taken, and a name as long as a folder takes.
    const std::string longest(251, 'n');
    EXPECT_EQ(Run("--complete --icon-dir=icons pic.rip " + longest + ".png"), 0) << err;
    EXPECT_TRUE(fs::exists(dir / (longest + ".png")));
}

TEST_F(Rip2PngTest, UnreadableInputOrUnwritableOutputFailsWithAMessage)
{
    EXPECT_EQ(Run((dir / "missing.rip").string() + " " + (dir / "x.png").string()), 1);
    EXPECT_TRUE(Has(err, "cannot read " + (dir / "missing.rip").string())) << err;
    EXPECT_FALSE(fs::exists(dir / "x.png"));

    EXPECT_EQ(Run(dir.string() + " " + (dir / "x.png").string()), 1);
    EXPECT_TRUE(Has(err, "cannot read " + dir.string() + ": it is a folder")) << err;

    // A device is refused before it is opened.
    EXPECT_EQ(Run("/dev/zero " + (dir / "x.png").string()), 1);
    EXPECT_EQ(err, "rip2png: cannot read /dev/zero: it is a device\n");

    const std::string input = Write("ok.rip", Picture);
    EXPECT_EQ(Run(input + " " + (dir / "no" / "such" / "dir.png").string()), 1);
    EXPECT_TRUE(Has(err, "cannot create " + (dir / "no" / "such" / "dir.png").string())) << err;
}

TEST_F(Rip2PngTest, InputIsALinuxPathTakenAsItIs)
{
    // A backslash is part of the name and the case must match: no DOS name lookup.
    Write("a\\b.rip", Picture);
    Write("PIC.RIP", Picture);
    EXPECT_EQ(Run("'a\\b.rip' ab.png"), 0) << err;
    EXPECT_TRUE(fs::exists(dir / "ab.png"));
    EXPECT_EQ(Run("pic.rip pic.png"), 1);
    EXPECT_TRUE(Has(err, "cannot read pic.rip: No such file or directory")) << err;
    EXPECT_FALSE(Has(err, "Runtime error")) << err;
}

// Each case: a command line that would destroy a file the user has; the run is refused, says
// why, exits 1 and changes nothing.
TEST_F(Rip2PngTest, NeverWritesOverAnInputOrAFileThatIsNotAPng)
{
    Write("pic.rip", Picture);
    Write("art.png", Picture); // a picture whose name ends in .png
    Write("notes.png", "my notes, not an image\n");
    Write("pngs/art.png", "also text");
    fs::create_directories(dir / "folder.png");
    fs::create_symlink("pic.rip", dir / "link.png");
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
            {        "art.png art.png",   "not writing over art.png: it is an input of this run"},
            {   "pic.rip art.png -o .", "not writing over ./art.png: it is an input of this run"},
            {      "pic.rip notes.png",      "not writing over notes.png: it is not a PNG image"},
            {     "pic.rip folder.png",            "not writing over folder.png: it is a folder"},
            {       "pic.rip link.png",  "not writing over link.png: it is an input of this run"},
            {"pic.rip art.png -o pngs",   "not writing over pngs/art.png: it is not a PNG image"},
    };
    const auto before = Tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), 1);
        EXPECT_TRUE(Has(err, c.message)) << err;
        EXPECT_TRUE(Has(err, "nothing was written")) << err;
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(Rip2PngTest, ReplacesAPngOrAnEmptyFileKeepingItsPermissions)
{
    const std::string old_image = GoodPng("old.png");
    Write("pic.rip", Picture);
    ASSERT_EQ(chmod((dir / "old.png").c_str(), 0640), 0);
    Write("empty.png", "");
    EXPECT_EQ(Run("pic.rip old.png"), 0) << err;
    EXPECT_EQ(Run("pic.rip empty.png"), 0) << err;
    EXPECT_NE(Slurp(dir / "old.png"), old_image);
    EXPECT_EQ(Slurp(dir / "old.png"), Slurp(dir / "empty.png"));
    struct stat info {};
    ASSERT_EQ(stat((dir / "old.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A link to an image is written through: the link stays, its target changes.
    const std::string linked_image = GoodPng("target.png");
    fs::create_symlink("target.png", dir / "via.png");
    EXPECT_EQ(Run("pic.rip via.png"), 0) << err;
    EXPECT_TRUE(fs::is_symlink(dir / "via.png"));
    EXPECT_EQ(Slurp(dir / "target.png"), Slurp(dir / "old.png"));
}

TEST_F(Rip2PngTest, NamesThatClashUnderDashOAreRefusedBeforeAnythingIsWritten)
{
    Write("d1/pic.rip", Picture);
    Write("d2/pic.rip", "!|c01|C0A0A05\r\n");
    Write("d2/other.rip", Picture);
    EXPECT_EQ(Run("d2/other.rip d1/pic.rip d2/pic.rip -o out"), 1);
    EXPECT_TRUE(Has(err, "d1/pic.rip and d2/pic.rip would both be written as out/pic.png")) << err;
    EXPECT_TRUE(Has(err, "nothing was written")) << err;
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST_F(Rip2PngTest, DashOCreatesItsFolderAndTakesAFolderOfPicturesInAnyCase)
{
    Write("archive/ONE.RIP", Picture);
    Write("archive/two.rip", "!|c01|C0A0A05\r\n");
    Write("archive/Three.Rip", Picture);
    Write("archive/readme.txt", "not a picture");
    Write("archive/sub/four.rip", Picture); // not looked into
    EXPECT_EQ(Run("archive/ -o pngs/new/deeper/"), 0) << err;
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir / "pngs/new/deeper")) {
        written.insert(entry.path().filename().string());
    }
    EXPECT_EQ(written, (std::set<std::string>{"ONE.png", "Three.png", "two.png"}));

    // The README's glob for both cases gives the same images.
    EXPECT_EQ(Run("archive/*.[rR][iI][pP] -o globbed"), 0) << err;
    for (const std::string& name : written) {
        EXPECT_EQ(Slurp(dir / "globbed" / name), Slurp(dir / "pngs/new/deeper" / name)) << name;
    }

    Write("empty/notes.txt", "x");
    EXPECT_EQ(Run("empty -o pngs"), 1);
    EXPECT_TRUE(Has(err, "no RIPscrip files (*.rip) in the folder empty")) << err;
    Write("file", "x");
    EXPECT_EQ(Run("archive -o file/pngs"), 1);
    EXPECT_TRUE(Has(err, "cannot create the folder file/pngs")) << err;
}

TEST_F(Rip2PngTest, TheShippedSamplesConvertAsTheReadmeSays)
{
    const std::string samples = std::string(PROJECT_SOURCE_DIR) + "/RIP/";
    EXPECT_EQ(Run(samples + " -o pngs/"), 0) << err;
    for (const char* name : {"DEMO.png", "SAMPLER.png"}) {
        EXPECT_TRUE(fs::exists(dir / "pngs" / name)) << name;
    }
}

TEST_F(Rip2PngTest, NoClobberKeepsExistingImagesAndWritesTheOthers)
{
    Write("a.rip", Picture);
    Write("b.rip", Picture);
    Write("pngs/a.png", "whatever is there stays");
    EXPECT_EQ(Run("-n a.rip b.rip -o pngs"), 0) << err;
    EXPECT_EQ(Slurp(dir / "pngs/a.png"), "whatever is there stays");
    EXPECT_TRUE(fs::exists(dir / "pngs/b.png"));
    Write("c.rip", "!|c01|C0A0A05\r\n");
    EXPECT_EQ(Run("--no-clobber a.rip a.png"), 0) << err;
    const std::string first = Slurp(dir / "a.png");
    EXPECT_EQ(Run("--no-clobber c.rip a.png"), 0) << err;
    EXPECT_EQ(Slurp(dir / "a.png"), first);
    EXPECT_EQ(Run("c.rip c.png"), 0) << err;
    EXPECT_NE(Slurp(dir / "c.png"), first);
}

// A full disk: the temporary file cannot be written, the old image stays whole, and nothing is
// left behind. On a small tmpfs where one can be mounted (as root, in a mount namespace of its
// own), else under a file-size limit.
TEST_F(Rip2PngTest, AFullDiskKeepsTheOldImageAndLeavesNoFileBehind)
{
    const std::string good = GoodPng("good.png");
    Write("big.rip", Slurp(std::string(CORPUS_DIR) + "/top-sh.rip"));
    fs::create_directories(dir / "disk");
    const std::string program = RIP2PNG_PATH;
    const std::string script =
            "cd " + dir.string() +
            " && if mount -t tmpfs -o size=64k tmpfs disk 2>/dev/null; then "
            "cp good.png disk/pic.png && (dd if=/dev/zero of=disk/filler bs=1k 2>/dev/null; "
            "true) && " +
            program + " big.rip disk/pic.png; echo rc=$?; " + program +
            " big.rip -o disk; echo rc=$?; cmp -s good.png disk/pic.png && echo same; "
            "ls -A disk | tr '\\n' ' '; "
            "else echo nomount; fi";
    const std::string unshare = geteuid() == 0 ? "unshare -m" : "unshare -rm";
    Write("full.sh", script);
    const int status =
            std::system((unshare + " sh " + (dir / "full.sh").string() + " >" +
                         (dir / "full.txt").string() + " 2>" + (dir / "full.err").string())
                                .c_str());
    const std::string report = Slurp(dir / "full.txt");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !Has(report, "nomount")) {
        EXPECT_EQ(report, "rc=1\nrc=1\nsame\nfiller pic.png ") << Slurp(dir / "full.err");
        EXPECT_TRUE(Has(Slurp(dir / "full.err"), "cannot write disk/pic.png: No space left"))
                << Slurp(dir / "full.err");
    } else {
        fs::copy_file(dir / "good.png", dir / "disk/pic.png");
        EXPECT_EQ(Run("big.rip disk/pic.png", "ulimit -f 2; exec " + program), 1);
        EXPECT_TRUE(Has(err, "cannot write disk/pic.png: File too large")) << err;
        EXPECT_EQ(Run("big.rip -o disk", "ulimit -f 2; exec " + program), 1);
        EXPECT_EQ(Slurp(dir / "disk/pic.png"), good);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "disk"), fs::directory_iterator()), 1);
    }
    // Standard output on a full device.
    EXPECT_EQ(Run("big.rip -", RIP2PNG_PATH, "/dev/full"), 1);
    EXPECT_TRUE(Has(err, "cannot write standard output: No space left on device")) << err;
}

TEST_F(Rip2PngTest, DashReadsStandardInputAndWritesStandardOutput)
{
    Write("pic.rip", Picture);
    ASSERT_EQ(Run("pic.rip file.png"), 0) << err;
    // Standard input has no file name to record, so its images are those without metadata.
    ASSERT_EQ(Run("--no-metadata pic.rip bare.png"), 0) << err;
    EXPECT_EQ(Run("- - <pic.rip"), 0) << err;
    EXPECT_EQ(out, Slurp(dir / "bare.png"));
    EXPECT_EQ(Run("- stdin.png <pic.rip"), 0) << err;
    EXPECT_EQ(Slurp(dir / "stdin.png"), Slurp(dir / "bare.png"));
    EXPECT_EQ(Run("pic.rip - </dev/null"), 0) << err;
    EXPECT_EQ(out, Slurp(dir / "file.png"));
    EXPECT_EQ(Run("- x.png </dev/null"), 0) << err;
    EXPECT_TRUE(Has(err, "warning: standard input holds no RIPscrip command")) << err;
}

TEST_F(Rip2PngTest, StandardInputSearchesOnlyTheIconFolder)
{
    // A 2 x 2 icon in the folder rip2png runs in, and in the icon folder.
    const std::string icon("\x01\x00\x01\x00\xC0\xC0\xC0\xC0\xC0\xC0\xC0\xC0", 12);
    Write("WHITE.ICN", icon);
    Write("icons/WHITE.ICN", icon);
    Write("pic.rip", "!|1I0A0A00010white\r\n");
    ASSERT_EQ(Run("--complete - stdin.png <pic.rip"), 0) << err;
    EXPECT_TRUE(Has(err, "standard input: icon white.ICN not found")) << err;
    ASSERT_EQ(Run("--complete --icon-dir icons - stdin.png <pic.rip"), 0) << err;
    EXPECT_EQ(err, "");
}

TEST_F(Rip2PngTest, WarningsKeepExitCodeZeroUnlessStrict)
{
    Write("text.rip", "Just some text, no picture.\r\n");
    // Past the Ctrl-Z at byte 6 of a PNG signature the reader sees nothing.
    Write("binary.rip", std::string("\x89PNG\r\n") + '\x1a' + "\n!|L00001111");
    Write("pic.rip", Picture);
    EXPECT_EQ(Run("text.rip binary.rip pic.rip -o pngs"), 0) << err;
    EXPECT_TRUE(Has(err, "warning: text.rip holds no RIPscrip command")) << err;
    EXPECT_TRUE(Has(err, "warning: binary.rip holds no RIPscrip command")) << err;
    EXPECT_FALSE(Has(err, "pic.rip")) << err;
    EXPECT_TRUE(fs::exists(dir / "pngs/text.png"));
    EXPECT_EQ(Run("--strict text.rip pngs/text.png"), 1);
    EXPECT_EQ(Run("--strict pic.rip pngs/pic.png"), 0) << err;

    // A copy of the program away from its fonts says where it looked.
    fs::create_directories(dir / "bin");
    fs::copy_file(RIP2PNG_PATH, dir / "bin/rip2png");
    EXPECT_EQ(Run("pic.rip alone.png", (dir / "bin/rip2png").string()), 0);
    EXPECT_TRUE(Has(err,
                    "warning: no stroked font (*.CHR) was found in " +
                            (dir / "bin/FONTS/").string() + ", " +
                            (dir / "share/ripshow/FONTS/").string() + " or the current folder"))
            << err;
    EXPECT_EQ(Run("--strict pic.rip alone.png", (dir / "bin/rip2png").string()), 1);
    fs::create_directories(dir / "bin/FONTS");
    fs::copy_file(std::string(RIP2PNG_FONTS) + "/TRIP.CHR", dir / "bin/FONTS/TRIP.CHR");
    EXPECT_EQ(Run("pic.rip alone.png", (dir / "bin/rip2png").string()), 0);
    EXPECT_TRUE(Has(err, "the stroked fonts LITT.CHR, SANS.CHR, GOTH.CHR,")) << err;
    EXPECT_FALSE(Has(err, "TRIP")) << err;
}

TEST_F(Rip2PngTest, AWorkLimitStopsTheDrawingWithAWarningAndStrictMakesItAFailure)
{
    // The picture plays itself as a scene, four deep, and clears the screen 32,733 times.
    std::string self;
    for (int i = 0; i < 4; ++i) {
        self += "!|1R00000000SELF\n";
    }
    self += "!";
    for (int i = 0; i < 32733; ++i) {
        self += "|E";
    }
    Write("SELF.RIP", self);
    const std::string warning = "rip2png: SELF.RIP: stopped drawing after the work limit of "
                                "280000000 units; the image shows what was drawn";
    EXPECT_EQ(Run("-q --complete SELF.RIP self.png"), 0) << err;
    EXPECT_TRUE(Has(err, warning)) << err;
    EXPECT_TRUE(fs::exists(dir / "self.png"));
    EXPECT_EQ(Run("-q --complete --strict SELF.RIP self.png"), 1) << err;
    EXPECT_TRUE(Has(err, warning)) << err;
    EXPECT_EQ(Run("-q --strict SELF.RIP self.png"), 1) << err;
    // A limit of one's own: the line and bar pass 150 units, and the line after them is not drawn.
    Write("pic.rip", std::string(Picture) + "!|L11110000\r\n");
    EXPECT_EQ(Run("-q --strict --max-work 150 pic.rip pic.png"), 1) << err;
    EXPECT_TRUE(Has(err, "pic.rip: stopped drawing after the work limit of 150 units")) << err;
    EXPECT_EQ(Run("-q --strict --max-work=100000000 pic.rip pic.png"), 0) << err;
}

TEST_F(Rip2PngTest, BatchConvertsEveryReadableInputAndReportsTheFailure)
{
    const std::string a = Write("in/first.rip", Picture);
    const std::string b = Write("in/Second.RIP", "!|c01|C0A0A05\r\n");
    EXPECT_EQ(Run(a + " " + (dir / "in" / "gone.rip").string() + " " + b + " -o " +
                  (dir / "png").string()),
              1);
    EXPECT_TRUE(fs::exists(dir / "png" / "first.png"));
    EXPECT_TRUE(fs::exists(dir / "png" / "Second.png"));
    EXPECT_FALSE(fs::exists(dir / "png" / "gone.png"));
    EXPECT_TRUE(Has(err, "gone.rip")) << err;

    EXPECT_EQ(Run(a + " " + b + " -o " + (dir / "png").string()), 0) << err;
}

// Pictures converted in one batch come out as each does alone: nothing of one picture's state
// (palette, styles, viewport, clipboard) reaches the next.
TEST_F(Rip2PngTest, BatchPicturesDoNotInheritEachOthersState)
{
    const std::string first =
            Write("a/first.rip",
                  "!|Q0R1K2K3K4K5K6K7K0102030405060708|v0A0A6464|c02|S0B05|=0100000003"
                  "|W01|1C0000101000|Y03000400\r\n");
    const std::string second =
            Write("a/second.rip", "!|C64640K|B00003232|L000AZZ0A|1P0A0A000|@0505Text\r\n");
    ASSERT_EQ(Run("-j1 " + first + " " + second + " -o " + (dir / "batch").string()), 0) << err;
    fs::create_directories(dir / "alone");
    ASSERT_EQ(Run(second + " " + (dir / "alone" / "second.png").string()), 0) << err;
    EXPECT_EQ(Slurp(dir / "batch/second.png"), Slurp(dir / "alone/second.png"));
}

std::vector<std::string> CorpusPictures()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(CORPUS_DIR, error)) {
        if (entry.path().extension() == ".rip") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every corpus picture: a 4-bit palette PNG whose indexes and palette are the frame and the
// palette registers the viewer leaves, and whose colours are the golden's, however the golden
// is stored (palette or RGB).
TEST_F(Rip2PngTest, EveryCorpusPictureIsThePaletteOfItsFrameAndMatchesItsGolden)
{
    const std::vector<std::string> names = CorpusPictures();
    ASSERT_FALSE(names.empty()) << "no corpus in " << CORPUS_DIR;
    ASSERT_EQ(Run(std::string(CORPUS_DIR) + " -o pngs"), 0) << err;
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string error;
        const std::string png = (dir / "pngs" / (name + ".png")).string();
        const std::optional<frontends::IndexedImage> image = frontends::ReadIndexedPng(png, &error);
        ASSERT_TRUE(image) << error;
        const std::string bytes = Slurp(png);
        EXPECT_EQ(bytes[24], 4) << "bit depth";

        machine->host = &host;
        ASSERT_EQ(ripshow::RenderPicture(
                          *machine, RIP2PNG_PATH, std::string(CORPUS_DIR) + "/" + name + ".rip"),
                  0);
        machine->host = nullptr;
        const frontends::IndexedImage frame = frontends::CaptureFrame(*machine);
        EXPECT_TRUE(image->indexes == frame.indexes);
        EXPECT_TRUE(image->palette == frame.palette);

        const std::string golden =
                std::string(PROJECT_SOURCE_DIR) + "/tests/golden/corpus/" + name + ".png";
        const std::optional<frontends::RgbImage> golden_rgb = frontends::ReadPng(golden, &error);
        ASSERT_TRUE(golden_rgb) << error;
        EXPECT_TRUE(golden_rgb->rgb == frontends::IndexedToRgb(*image).rgb)
                << "differs from " << golden;
        if (const auto golden_indexes = frontends::ReadIndexedPng(golden, &error)) {
            EXPECT_TRUE(golden_indexes->indexes == image->indexes);
        }
    }
}

// Several processes give the same images and the same messages, in the same order, as one.
TEST_F(Rip2PngTest, ParallelBatchesWriteWhatOneProcessWrites)
{
    std::string inputs;
    const std::vector<std::string> names = CorpusPictures();
    for (std::size_t i = 0; i < names.size(); ++i) {
        inputs += std::string(CORPUS_DIR) + "/" + names[i] + ".rip ";
        if (i == 3) {
            inputs += Write("empty.rip", "") + " " + (dir / "missing.rip").string() + " ";
        }
    }
    ASSERT_EQ(Run("-j1 " + inputs + " -o one"), 1);
    const std::string one_err = err;
    EXPECT_TRUE(Has(one_err, "warning: " + (dir / "empty.rip").string())) << one_err;
    EXPECT_TRUE(Has(one_err, "cannot read " + (dir / "missing.rip").string())) << one_err;
    for (const char* jobs : {"-j 3", "-j 16", ""}) {
        SCOPED_TRACE(jobs);
        const std::string folder = std::string("many") + jobs;
        ASSERT_EQ(Run(std::string(jobs) + " " + inputs + " -o '" + folder + "'"), 1);
        EXPECT_EQ(err, one_err);
        std::size_t compared = 0;
        for (const auto& entry : fs::directory_iterator(dir / "one")) {
            EXPECT_EQ(Slurp(dir / folder / entry.path().filename()), Slurp(entry.path()))
                    << entry.path().filename();
            ++compared;
        }
        EXPECT_EQ(compared, names.size() + 1);
    }
}

// Standard error on a terminal shows "n of m pictures" for a batch of more than five, and
// takes the line away at the end.
TEST_F(Rip2PngTest, ProgressLineOnATerminalOnly)
{
    std::string inputs;
    for (int i = 0; i < 7; ++i) {
        inputs += " " + Write("p" + std::to_string(i) + ".rip", Picture);
    }
    auto on_terminal = [&](const std::string& arguments) {
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            const std::string command =
                    std::string(RIP2PNG_PATH) + " " + arguments + " >/dev/null </dev/null";
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string text;
        char buffer[4096];
        for (;;) {
            pollfd fd{master, POLLIN, 0};
            if (poll(&fd, 1, 30000) <= 0) {
                break;
            }
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        int status = 0;
        waitpid(child, &status, 0);
        close(master);
        return text;
    };
    const std::string shown = on_terminal(inputs + " -o " + (dir / "pngs").string());
    EXPECT_TRUE(Has(shown, "rip2png: 7 of 7 pictures")) << shown;
    EXPECT_TRUE(shown.size() >= 4 && shown.substr(shown.size() - 4) == "\r\x1b[K") << shown;
    EXPECT_EQ(on_terminal("--quiet" + inputs + " -o " + (dir / "quiet").string()), "");
    EXPECT_EQ(on_terminal(Write("one.rip", Picture) + " " + (dir / "one.png").string()), "");
    EXPECT_TRUE(fs::exists(dir / "one.png"));
    // Not a terminal: no progress.
    EXPECT_EQ(Run(inputs + " -o plain"), 0);
    EXPECT_EQ(err, "");
}

// The picture of the viewer's tests with a Ctrl-Z, a comment block and a SAUCE record.
constexpr const char* SaucedPath = PROJECT_SOURCE_DIR "/tests/ripshow/golden/sauced.rip";

// A tEXt chunk's type, keyword, zero byte and text, as they stand in the file.
std::string TextChunk(const std::string& key, const std::string& text)
{
    return "tEXt" + key + std::string(1, '\0') + text;
}

TEST_F(Rip2PngTest, InfoReportsTheSauceRecordSizeCommandsAndWarnings)
{
    const std::string sauced = Slurp(SaucedPath);
    ASSERT_EQ(sauced.size(), 350u);
    Write("SAUCED.RIP", sauced);
    // Two 1.54 buttons, a style, a polyline and a block transfer among the viewer's commands.
    Write("buttons.rip",
          "!|c0E|1B0000000000000000000000000000000000|1U00001010000000|1U10102020000000"
          "|l020000000A0A|9\x1b"
          "00|L00001111\r\n");
    Write("empty.rip", "no commands here\r\n");
    ASSERT_EQ(Run("--info SAUCED.RIP buttons.rip empty.rip"), 0) << err;
    EXPECT_EQ(out,
              "SAUCED.RIP\n"
              "  size:          350 bytes (88 before the SAUCE record, which says 88)\n"
              "  commands:      11\n"
              "  RIPscrip 1.54: none\n"
              "  title:         Lighthouse at dusk\n"
              "  author:        Test Artist\n"
              "  group:         Our Group\n"
              "  date:          1996-05-01\n"
              "  comment:       Drawn for the tests: a picture whose SAUCE record\n"
              "  comment:       and comments follow a Ctrl-Z.\n"
              "  warnings:      none\n"
              "buttons.rip\n"
              "  size:          107 bytes\n"
              "  commands:      7\n"
              "  RIPscrip 1.54: 1B button style x1, 1U button x2, 0l polyline x1, 9 block "
              "transfer x1\n"
              "  SAUCE:         none\n"
              "  warnings:      none\n"
              "empty.rip\n"
              "  size:          18 bytes\n"
              "  commands:      0\n"
              "  RIPscrip 1.54: none\n"
              "  SAUCE:         none\n"
              "  warning:       holds no RIPscrip command; its image is the empty screen\n");
    EXPECT_EQ(err, "");
    // No image is written, and --strict makes the warning count.
    EXPECT_FALSE(fs::exists(dir / "SAUCED.png"));
    EXPECT_EQ(Run("--info --strict empty.rip"), 1);
    // A file that cannot be read is reported, and the others still are.
    EXPECT_EQ(Run("--info missing.rip SAUCED.RIP"), 1);
    EXPECT_TRUE(Has(err, "rip2png: cannot read missing.rip:")) << err;
    EXPECT_TRUE(Has(out, "Lighthouse at dusk")) << out;
}

TEST_F(Rip2PngTest, InfoAsJsonIsOneObjectAPicture)
{
    Write("SAUCED.RIP", Slurp(SaucedPath));
    Write("quote\"name.rip", "!|1U00001010000000|1U10102020000000\r\n");
    ASSERT_EQ(Run("--info --json SAUCED.RIP 'quote\"name.rip'"), 0) << err;
    EXPECT_EQ(out,
              "{\"file\":\"SAUCED.RIP\",\"size\":350,\"commands\":11,\"ripscrip_1_54\":{},"
              "\"sauce\":{\"title\":\"Lighthouse at dusk\",\"author\":\"Test Artist\","
              "\"group\":\"Our Group\",\"date\":\"1996-05-01\",\"file_size\":88,"
              "\"picture_size\":88,\"comments\":[\"Drawn for the tests: a picture whose SAUCE "
              "record\",\"and comments follow a Ctrl-Z.\"]},\"warnings\":[]}\n"
              "{\"file\":\"quote\\\"name.rip\",\"size\":37,\"commands\":2,"
              "\"ripscrip_1_54\":{\"1U\":2},\"sauce\":null,\"warnings\":[]}\n");
}

TEST_F(Rip2PngTest, InfoCommandLineErrors)
{
    const struct {
        const char* arguments;
        const char* error;
    } cases[] = {
            { "--json a.rip b.png", "--json goes with --info"},
            {             "--info",          "no input given"},
            {          "--info - ",      "--info reads files"},
            {"--info a.rip -o out",  "--info writes no image"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.arguments), 2) << c.arguments;
        EXPECT_TRUE(Has(err, c.error)) << c.arguments << ": " << err;
    }
}

TEST_F(Rip2PngTest, ImagesCarryTheSauceRecordAndTheirSourceAsTextChunks)
{
    Write("SAUCED.RIP", Slurp(SaucedPath));
    Write("plain.rip", Picture);
    ASSERT_EQ(Run("SAUCED.RIP plain.rip -o pngs"), 0) << err;
    const std::string sauced = Slurp(dir / "pngs" / "SAUCED.png");
    EXPECT_TRUE(Has(sauced, TextChunk("Title", "Lighthouse at dusk")));
    EXPECT_TRUE(Has(sauced, TextChunk("Author", "Test Artist")));
    EXPECT_TRUE(Has(sauced, TextChunk("Description", "Our Group")));
    EXPECT_TRUE(Has(sauced,
                    TextChunk("Comment",
                              "Drawn for the tests: a picture whose SAUCE record\n"
                              "and comments follow a Ctrl-Z.")));
    EXPECT_TRUE(Has(sauced, TextChunk("Source", "SAUCED.RIP")));
    // Without a record, only the name.
    const std::string plain = Slurp(dir / "pngs" / "plain.png");
    EXPECT_TRUE(Has(plain, TextChunk("Source", "plain.rip")));
    EXPECT_FALSE(Has(plain, TextChunk("Title", "")));
    // Standard input has no name.
    ASSERT_EQ(Run("- - <plain.rip", RIP2PNG_PATH, (dir / "stdin.png").string()), 0) << err;
    EXPECT_FALSE(Has(Slurp(dir / "stdin.png"), "tEXt"));
    // --no-metadata leaves every text chunk out; the pixels are the same.
    ASSERT_EQ(Run("--no-metadata SAUCED.RIP bare.png"), 0) << err;
    const std::string bare = Slurp(dir / "bare.png");
    EXPECT_FALSE(Has(bare, "tEXt"));
    std::string error;
    const std::optional<frontends::IndexedImage> with =
            frontends::ReadIndexedPng((dir / "pngs" / "SAUCED.png").string(), &error);
    const std::optional<frontends::IndexedImage> without =
            frontends::ReadIndexedPng((dir / "bare.png").string(), &error);
    ASSERT_TRUE(with && without) << error;
    EXPECT_EQ(with->indexes, without->indexes);
}

// The names in folder that end in ".tmp".
std::vector<std::string> TemporaryFilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") {
            names.push_back(name);
        }
    }
    return names;
}

// Starts rip2png with arguments in a process group of its own, in folder.
pid_t StartInGroup(const fs::path& folder, const std::vector<std::string>& arguments)
{
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        if (chdir(folder.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> argv{const_cast<char*>(RIP2PNG_PATH)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stderr);
        execv(RIP2PNG_PATH, argv.data());
        _exit(127);
    }
    setpgid(child, child);
    return child;
}

// A batch ended by Ctrl-C (SIGINT to the whole process group) or by SIGTERM or SIGHUP to the
// process alone, while its threads create, write and rename files, leaves no temporary file. A
// run that ended before the signal came proves nothing and is tried again, a little sooner.
TEST_F(Rip2PngTest, ASignalToABatchLeavesNoTemporaryFile)
{
    for (int i = 0; i < 3000; ++i) {
        Write("many/p" + std::to_string(i) + ".rip", Picture);
    }
    const struct {
        int signal_number;
        bool group;
    } cases[] = {
            { SIGINT,  true},
            {SIGTERM, false},
            { SIGHUP, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal_number);
        int interrupted = 0;
        for (int attempt = 0; attempt < 20 && interrupted < 3; ++attempt) {
            fs::remove_all(dir / "out");
            const pid_t child = StartInGroup(dir, {"-q", "many", "-o", "out"});
            ASSERT_GT(child, 0);
            usleep(static_cast<useconds_t>(50'000 + 50'000 * (attempt % 6)));
            kill(c.group ? -child : child, c.signal_number);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            if (WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) {
                ++interrupted;
                EXPECT_EQ(TemporaryFilesIn(dir / "out"), std::vector<std::string>{})
                        << "attempt " << attempt;
            }
        }
        EXPECT_EQ(interrupted, 3) << "too few runs were still writing when the signal came";
    }
}

// SIGKILL cannot be caught: the temporary files of a killed run go with the next run that
// writes into the same folder. Only files named exactly as the writer names them, whose
// process has ended, are removed; only in the folders written to.
TEST_F(Rip2PngTest, ARunRemovesTheTemporaryFilesOfEndedRunsWhereItWrites)
{
    for (int i = 0; i < 3000; ++i) {
        Write("many/p" + std::to_string(i) + ".rip", Picture);
    }
    bool left_some = false;
    for (int attempt = 0; attempt < 10 && !left_some; ++attempt) {
        fs::remove_all(dir / "out");
        const pid_t child = StartInGroup(dir, {"-q", "many", "-o", "out"});
        ASSERT_GT(child, 0);
        // Killed as soon as it is seen writing, however slow its start (a sanitizer build).
        for (int waited_ms = 0; waited_ms < 20'000 && TemporaryFilesIn(dir / "out").empty();
             waited_ms += 1) {
            usleep(1'000);
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        left_some = !TemporaryFilesIn(dir / "out").empty();
    }
    // Whether a killed run left any depends on the moment it was killed; those it left are
    // removed below with the made-up ones of ended runs, which test the rule whatever happened.
    (void)left_some;

    // A process that has ended, and one that runs (this test).
    const pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string dead = std::to_string(ended);
    const std::string alive = std::to_string(getpid());
    const std::string long_name(64, 'x'); // the first 64 bytes of a longer image name
    const std::vector<std::string> removed = {
            ".a.png." + dead + "-0.tmp",
            ".B.GIF." + dead + "-17.tmp",
            "." + long_name + "." + dead + "-3.tmp",
    };
    const std::vector<std::string> kept = {
            ".a.png." + alive + "-0.tmp",    // its process runs
            ".notes.txt." + dead + "-0.tmp", // not an image's name
            ".a.png." + dead + "-x.tmp",
            ".a.png." + dead + "-0.tmp.bak",
            "a.png." + dead + "-0.tmp",
            ".a.png." + dead + ".tmp",
    };
    for (const std::string& name : removed) {
        Write("out/" + name, "");
    }
    for (const std::string& name : kept) {
        Write("out/" + name, "");
        Write("elsewhere/" + name, "");
    }
    Write("elsewhere/" + removed[0], ""); // a folder this run does not write to
    fs::create_symlink("nowhere", dir / "out" / (".link.png." + dead + "-1.tmp"));

    ASSERT_EQ(Run("-q -n many -o out"), 0) << err;
    std::vector<std::string> left = TemporaryFilesIn(dir / "out");
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected;
    for (const std::string& name : kept) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") {
            expected.push_back(name);
        }
    }
    expected.push_back(".link.png." + dead + "-1.tmp"); // not a regular file
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(fs::exists(dir / "out" / (".a.png." + dead + "-0.tmp.bak")));
    EXPECT_TRUE(fs::exists(dir / "elsewhere" / removed[0]));
    EXPECT_TRUE(fs::exists(dir / "out" / "p2999.png"));
}

// Standard output that is the file of an input (appended to, or opened for reading and
// writing) is refused as a named output would be, and nothing is written.
TEST_F(Rip2PngTest, StandardOutputThatIsAnInputIsRefused)
{
    Write("a.rip", Picture);
    Write("b.rip", Picture);
    GoodPng("c.png");
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
            {    "$RIP2PNG a.rip - >> a.rip",
             "not writing standard output: it is the same file as a.rip, an input of this run"    },
            {"$RIP2PNG - - < b.rip 1<>b.rip",
             "not writing standard output: it is the same file as standard input, an input of "
             "this run"                                                                           },
            {     "$RIP2PNG - c.png < c.png", "not writing over c.png: it is an input of this run"},
    };
    const auto before = Tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Bash(std::string("RIP2PNG=") + RIP2PNG_PATH + "\n" + c.script + "\n"), 1);
        EXPECT_TRUE(Has(err, c.message)) << err;
        EXPECT_TRUE(Has(err, "nothing was written")) << err;
        EXPECT_EQ(Tree(), before);
    }
    // A device shared by both is no file to lose.
    EXPECT_EQ(Bash(std::string(RIP2PNG_PATH) + " - - </dev/null >/dev/null\n"), 0) << err;
}

TEST_F(Rip2PngTest, AClosedStandardStreamIsAnErrorNotAnEmptyPicture)
{
    Write("a.rip", Picture);
    EXPECT_EQ(Bash(std::string(RIP2PNG_PATH) + " - out.png <&-\n"), 1);
    EXPECT_EQ(err, "rip2png: cannot read standard input: it is closed\n");
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    EXPECT_EQ(Bash(std::string(RIP2PNG_PATH) + " a.rip - >&-\n"), 1);
    EXPECT_EQ(err, "rip2png: cannot write standard output: it is closed\n");
    EXPECT_EQ(Bash(std::string(RIP2PNG_PATH) + " a.rip out.png <&- >&-\n"), 0) << err;
    EXPECT_TRUE(fs::exists(dir / "out.png"));
}

// One limit for every input, a file or standard input, checked before the bytes are held.
TEST_F(Rip2PngTest, AnInputLargerThan64MegabytesIsRefused)
{
    const std::string big = (dir / "big.rip").string();
    ASSERT_EQ(truncate(Write("big.rip", "").c_str(), (64 << 20) + 1), 0);
    EXPECT_EQ(Run("big.rip big.png"), 1);
    EXPECT_EQ(err,
              "rip2png: cannot read big.rip: it is larger than 64 MB, the most rip2png reads of a "
              "picture\n");
    EXPECT_EQ(Bash("head -c 70000000 /dev/zero | " + std::string(RIP2PNG_PATH) + " - big.png\n"),
              1);
    EXPECT_EQ(err,
              "rip2png: cannot read standard input: it is larger than 64 MB, the most rip2png "
              "reads of a picture\n");
    EXPECT_EQ(Bash("cat big.rip | " + std::string(RIP2PNG_PATH) + " /dev/stdin big.png\n"), 1);
    EXPECT_TRUE(Has(err, "it is larger than 64 MB")) << err;
    EXPECT_FALSE(fs::exists(dir / "big.png"));
    // At the limit, read.
    ASSERT_EQ(truncate(big.c_str(), 64 << 20), 0);
    EXPECT_EQ(Run("big.rip big.png"), 0) << err;
}

// A FIFO, a process substitution and /dev/stdin on a pipe are read to their end, as the file
// would be.
TEST_F(Rip2PngTest, FifosAndPipesAreReadAsStreams)
{
    Write("pic.rip", Picture);
    ASSERT_EQ(Run("--no-metadata pic.rip file.png"), 0) << err;
    ASSERT_EQ(mkfifo((dir / "pipe.rip").c_str(), 0644), 0);
    const std::string program = std::string(RIP2PNG_PATH) + " --no-metadata ";
    EXPECT_EQ(Bash("cat pic.rip > pipe.rip &\n" + program +
                   "pipe.rip fifo.png\nstatus=$?\nkill $! 2>/dev/null\nexit $status\n"),
              0)
            << err;
    EXPECT_EQ(Bash(program + "<(cat pic.rip) substituted.png\n"), 0) << err;
    EXPECT_EQ(Bash("cat pic.rip | " + program + "/dev/stdin stdin.png\n"), 0) << err;
    for (const char* name : {"fifo.png", "substituted.png", "stdin.png"}) {
        EXPECT_EQ(Slurp(dir / name), Slurp(dir / "file.png")) << name;
    }
    // --info reads them too.
    EXPECT_EQ(Bash(std::string(RIP2PNG_PATH) + " --info <(cat pic.rip) >/dev/null\n"), 0) << err;
}

// A folder's *.rip entries that are not regular files are each reported in their place and
// make the run fail; the pictures beside them are written.
TEST_F(Rip2PngTest, AFolderWithDanglingLinksAndFifosReportsEachAndFails)
{
    Write("in/a.rip", Picture);
    Write("in/c.rip", Picture);
    fs::create_symlink("gone.rip", dir / "in" / "b.rip");
    ASSERT_EQ(mkfifo((dir / "in" / "d.rip").c_str(), 0644), 0);
    fs::create_symlink("gone", dir / "in" / "notes.txt"); // not a picture's name: not looked at
    EXPECT_EQ(Run("in -o out"), 1);
    EXPECT_EQ(err,
              "rip2png: cannot read in/b.rip: it is a symbolic link to a file that does not exist\n"
              "rip2png: cannot read in/d.rip: it is a FIFO; in a folder only regular files are "
              "read\n");
    EXPECT_TRUE(fs::exists(dir / "out" / "a.png"));
    EXPECT_TRUE(fs::exists(dir / "out" / "c.png"));
    EXPECT_FALSE(fs::exists(dir / "out" / "b.png"));
    EXPECT_FALSE(fs::exists(dir / "out" / "d.png"));
}

// -n keeps a file that holds something; a folder or a link to nothing in the image's place is
// refused as without -n; an empty file holds nothing to keep and is replaced.
TEST_F(Rip2PngTest, NoClobberRefusesAFolderOrADanglingLinkAndReplacesAnEmptyFile)
{
    Write("pic.rip", Picture);
    fs::create_directories(dir / "folder.png");
    fs::create_symlink("nowhere.png", dir / "dangling.png");
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
            {          "-n pic.rip folder.png","not writing over folder.png: it is a folder"                                               },
            {        "-n pic.rip dangling.png",
             "not writing over dangling.png: it is a symbolic link to a file that does not exist"},
            {"--animate -n pic.rip folder.png",     "not writing over folder.png: it is a folder"},
    };
    const auto before = Tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), 1);
        EXPECT_TRUE(Has(err, c.message)) << err;
        EXPECT_EQ(Tree(), before);
        EXPECT_FALSE(fs::exists(dir / "nowhere.png"));
    }
    Write("empty.png", "");
    EXPECT_EQ(Run("-n pic.rip empty.png"), 0) << err;
    ASSERT_EQ(Run("pic.rip full.png"), 0) << err;
    EXPECT_EQ(Slurp(dir / "empty.png"), Slurp(dir / "full.png"));
}

// Names come from the command line and from folders: control bytes and bytes that are not
// UTF-8 reach the terminal as "?", in refusals, failures and warnings alike.
TEST_F(Rip2PngTest, NamesWithControlBytesArePrintedPrintable)
{
    Write("pic.rip", Picture);
    Write("text\x1b[2J.rip", "no commands\r\n");
    fs::create_directories(dir / "f\x1b]0;title\x07.png");
    EXPECT_EQ(
            Bash(std::string(RIP2PNG_PATH) + " $'m\\x1b[31m\\xff\\xc2\\x9b\\xc3\\xa9.rip' x.png\n"),
            1);
    EXPECT_EQ(err, "rip2png: cannot read m?[31m???\xc3\xa9.rip: No such file or directory\n");
    EXPECT_EQ(Run("pic.rip 'f\x1b]0;title\x07.png'"), 1);
    EXPECT_TRUE(Has(err, "not writing over f?]0;title?.png: it is a folder")) << err;
    EXPECT_EQ(Run("'text\x1b[2J.rip' text.png"), 0);
    EXPECT_EQ(err,
              "rip2png: warning: text?[2J.rip holds no RIPscrip command; its image is the empty "
              "screen\n");
}

// Once, in the program's words: no line of the run time, no carriage return.
TEST_F(Rip2PngTest, AnUnreadableInputSaysPermissionDeniedOnce)
{
    Write("pic.rip", Picture);
    ASSERT_EQ(chmod((dir / "pic.rip").c_str(), 0), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    // Root reads every file; the case runs as nobody then.
    const std::string program =
            geteuid() == 0 ? std::string("setpriv --reuid=65534 --regid=65534 --clear-groups ") +
                                     RIP2PNG_PATH
                           : std::string(RIP2PNG_PATH);
    EXPECT_EQ(Run("pic.rip " + (dir / "x.png").string(), program), 1);
    EXPECT_EQ(err, "rip2png: cannot read pic.rip: Permission denied\n");
}

// The complete set's warnings (an icon not found) count for --strict as the others do, and come
// in input order among them whatever the number of threads.
TEST_F(Rip2PngTest, TheCompleteSetsWarningsCountForStrictInInputOrder)
{
    Write("in/a.rip", "!|1I162800010email.icn\r\n");
    Write("in/b.rip", "no commands\r\n");
    Write("in/c.rip", "!|1I162800010disk.icn|L00001111\r\n");
    const std::string expected =
            "rip2png: in/a.rip: icon email.icn not found; a box is drawn instead\n"
            "rip2png: warning: in/b.rip holds no RIPscrip command; its image is the empty "
            "screen\n"
            "rip2png: in/c.rip: icon disk.icn not found; a box is drawn instead\n";
    for (const char* jobs : {"-j1", "-j3"}) {
        SCOPED_TRACE(jobs);
        EXPECT_EQ(Run(std::string(jobs) + " --complete in -o out"), 0);
        EXPECT_EQ(err, expected);
        EXPECT_EQ(Run(std::string(jobs) + " --strict --complete in -o out"), 1);
        EXPECT_EQ(err, expected);
    }
    EXPECT_EQ(Run("--strict --complete in/a.rip a.png"), 1);
}

// A replaced image is a new file: other hard links keep the old image, and set-ID bits are
// never carried over to it.
TEST_F(Rip2PngTest, AReplacedImageIsANewFileWithoutSetIdBits)
{
    const std::string old_image = GoodPng("old.png");
    Write("pic.rip", Picture);
    fs::create_hard_link(dir / "old.png", dir / "hard.png");
    ASSERT_EQ(chmod((dir / "old.png").c_str(), 06755), 0);
    EXPECT_EQ(Run("pic.rip old.png"), 0) << err;
    struct stat info {};
    ASSERT_EQ(stat((dir / "old.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(Slurp(dir / "hard.png"), old_image);
    EXPECT_NE(Slurp(dir / "old.png"), old_image);
}

TEST_F(Rip2PngTest, RootReplacingAnotherUsersImageGivesItTheOldOwnerAndGroup)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "runs as root only: only root can give a file to another user";
    }
    GoodPng("theirs.png");
    Write("pic.rip", Picture);
    ASSERT_EQ(chown((dir / "theirs.png").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((dir / "theirs.png").c_str(), 04755), 0);
    GoodPng("group.png");
    ASSERT_EQ(chown((dir / "group.png").c_str(), 0, 65534), 0);
    ASSERT_EQ(chmod((dir / "group.png").c_str(), 02775), 0);
    EXPECT_EQ(Run("pic.rip theirs.png"), 0) << err;
    EXPECT_EQ(Run("pic.rip group.png"), 0) << err;
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        unsigned mode;
    } cases[] = {
            {"theirs.png", 65534, 65534, 0755},
            { "group.png",     0, 65534, 0775},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat info {};
        ASSERT_EQ(stat((dir / c.name).c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
    // A new image belongs to whoever writes it.
    EXPECT_EQ(Run("pic.rip new.png"), 0) << err;
    struct stat info {};
    ASSERT_EQ(stat((dir / "new.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
}

} // namespace
