// The work limit of a picture: what it counts, where it stops the drawing, and that real-looking
// pictures of every command family stay far below the default.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ripshow/options.h"
#include "ripshow/reader.h"
#include "ripshow/render.h"

namespace {

namespace fs = std::filesystem;

// Far above the work of any one command: how far past the limit a picture may get.
constexpr uint64_t OneCommandAtMost = 4'000'000;
// FamilyPicture fills each picture up to at most this size, 65,536 bytes.
constexpr std::size_t PictureBytes = 64 * 1024;

// With two digits the range is 0 to 1295, enough for any screen coordinate: 639 is 17 * 36 + 27,
// written HR, and 349 is 9 * 36 + 25, written 9P. The literal HR9P in the pictures below is
// therefore the bottom right corner.
std::string M(int value, int width = 2)
{
    return ripshow::EncodeMegaNum(value, width);
}

// Copies by length, so a zero byte in the text would not cut the picture short.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A folder of its own for the files a picture reads, removed at the end.
class Folder {
public:
    // The random number after the name keeps test processes that run at the same time out of each
    // other's folders.
    explicit Folder(const std::string& name)
        : m_path(fs::temp_directory_path() / (name + "." + std::to_string(std::random_device{}())))
    {
        fs::create_directories(m_path);
    }
    ~Folder() { fs::remove_all(m_path); }
    // A copy would remove the same folder a second time, or while the other object still needs it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before Render reads it. Binary mode keeps the line ends as given.
    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(m_path / name, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Path() const { return m_path.string(); }

private:
    fs::path m_path;
};

// max_work is left at its default; a test that needs another limit sets it on the returned object.
// The empty default for dir serves pictures that read no files.
ripshow::RenderOptions Options(ripshow::CommandSet set, const std::string& dir = {})
{
    ripshow::RenderOptions options;
    options.command_set = set;
    options.font_dir = std::string(PROJECT_BINARY_DIR) + "/bin/FONTS";
    options.picture_dir = dir;
    return options;
}

// Compares the whole sentence, number included, so a warning that names a different limit does not
// count as a match.
bool WarnsOfTheLimit(const ripshow::Rendering& r, uint64_t limit)
{
    const std::string text = "stopped drawing after the work limit of " + std::to_string(limit) +
                             " units; the image shows what was drawn";
    for (const std::string& warning : r.warnings) {
        if (warning == text) {
            return true;
        }
    }
    return false;
}

// The picture that plays itself as a scene four deep, then clears the screen 32,733 times: at
// 64 plays without a limit, 2 million full-screen clears.
std::string SelfScene()
{
    // The size adds up to 65,535 bytes: four scene lines of 17 bytes are 68, the lone ! is one
    // more, and 32,733 times the two bytes of |E are 65,466.
    std::string picture;
    for (int i = 0; i < 4; ++i) {
        picture += "!|1R00000000SELF\n";
    }
    // One ! opens the last line, and all the clears follow on it without a line end, so each costs
    // two bytes only.
    picture += "!";
    for (int i = 0; i < 32733; ++i) {
        picture += "|E";
    }
    return picture;
}

TEST(WorkLimit, TheSceneAmplifierStopsAtTheLimitWithTheWarningInBothSets)
{
    const Folder folder("work_limit_self");
    const std::string picture = SelfScene();
    // The same bytes are both the picture handed to Render and the file it plays, which is what
    // makes it call itself. The command says SELF; the file carries the extension.
    folder.Write("SELF.RIP", picture);
    for (const ripshow::CommandSet set :
         {ripshow::CommandSet::Viewer, ripshow::CommandSet::Complete}) {
        SCOPED_TRACE(set == ripshow::CommandSet::Viewer ? "viewer" : "complete");
        const ripshow::Rendering r = ripshow::Render(Bytes(picture), Options(set, folder.Path()));
        EXPECT_TRUE(r.work_limit_reached);
        EXPECT_TRUE(WarnsOfTheLimit(r, ripshow::DefaultMaxWork));
        // The run must pass the limit, not just touch it, and by no more than a single command's
        // work, which shows that the check also holds inside nested scenes and between the clears.
        EXPECT_GT(r.work, ripshow::DefaultMaxWork);
        EXPECT_LE(r.work, ripshow::DefaultMaxWork + OneCommandAtMost);
        // Reaching the limit is reported by the flag and the warning, not as an error: the
        // rendering still counts as a success.
        EXPECT_EQ(r.error, 0);
    }
}

TEST(WorkLimit, ScenesShareThePicturesLimit)
{
    // Each play of the scene fills the screen once: 224,000 pixels.
    const Folder folder("work_limit_scene");
    // A bar from 0,0 to 639,349 covers 640 * 350 = 224,000 pixels, the unit in which this test
    // states its bounds.
    folder.Write("FILL.RIP", "!|B0000HR9P\r\n");
    std::string picture;
    for (int i = 0; i < 10; ++i) {
        picture += "!|1R00000000FILL\r\n";
    }
    ripshow::RenderOptions options = Options(ripshow::CommandSet::Complete, folder.Path());
    const ripshow::Rendering all = ripshow::Render(Bytes(picture), options);
    EXPECT_FALSE(all.work_limit_reached);
    // Ten plays fill 2,240,000 pixels, and the total is a little above that because the work
    // counts more than the filled pixels.
    EXPECT_GT(all.work, 10U * 224'000U);
    // The limit is now 1,120,000. No single play comes near it, so it can be reached only if the
    // plays add to one shared count; a count per scene would let all ten through.
    options.max_work = 5 * 224'000;
    const ripshow::Rendering cut = ripshow::Render(Bytes(picture), options);
    EXPECT_TRUE(cut.work_limit_reached);
    EXPECT_TRUE(WarnsOfTheLimit(cut, options.max_work));
    // Five fills bring the count to the limit and the command that crosses it may add one more, so
    // seven fills, 1,568,000, is a bound that a proper stop stays under.
    EXPECT_LT(cut.work, 7U * 224'000U);
}

TEST(WorkLimit, DrawingStopsAtTheLimitAndTheImageShowsWhatWasDrawn)
{
    // A white bar over the whole screen (224,000 pixels), then a red one: with a limit that the
    // first bar passes, the image is the first bar alone.
    const std::string first = "!|S010F|B0000HR9P\r\n";
    // The two pictures differ only in the fill colour, 0F against 0C, and cover the same pixels.
    // If the second bar is drawn at all, the first one is gone.
    const std::string second = "!|S010C|B0000HR9P\r\n";
    for (const ripshow::CommandSet set :
         {ripshow::CommandSet::Viewer, ripshow::CommandSet::Complete}) {
        SCOPED_TRACE(set == ripshow::CommandSet::Viewer ? "viewer" : "complete");
        ripshow::RenderOptions options = Options(set);
        // This run measures the first bar. Its work sets both limits below, so the test cannot go
        // on if the run was itself cut short.
        const ripshow::Rendering alone = ripshow::Render(Bytes(first), options);
        ASSERT_FALSE(alone.work_limit_reached);
        // One unit less than the first bar needs: that bar takes the count past the limit, and the
        // second must then leave no trace.
        options.max_work = alone.work - 1;
        const ripshow::Rendering cut = ripshow::Render(Bytes(first + second), options);
        EXPECT_TRUE(cut.work_limit_reached);
        EXPECT_TRUE(WarnsOfTheLimit(cut, options.max_work));
        // Comparing inside EXPECT_TRUE keeps the pixel data out of the failure message.
        EXPECT_TRUE(cut.pixels == alone.pixels);
        // Room for the 224,000 pixels of the second bar with 76,000 units to spare for its other
        // work.
        options.max_work = alone.work + 300'000;
        const ripshow::Rendering both = ripshow::Render(Bytes(first + second), options);
        EXPECT_FALSE(both.work_limit_reached);
        // The control for the cut run: it proves that the second bar does change the image when it
        // is drawn, so equal pixels above mean that it was stopped.
        EXPECT_FALSE(both.pixels == alone.pixels);
        EXPECT_TRUE(both.warnings.empty());
    }
}

TEST(WorkLimit, TheLimitIsParsedAsAWholeNumberOfUnits)
{
    struct Case {
        const char* text;
        std::optional<uint64_t> value;
    };
    // The cases around the upper end are the largest limit accepted, that number plus one, and 2
    // to the power of 64, which no longer fits in uint64_t. The rest show that the text must be
    // digits from end to end: a sign, a space, an exponent or a hex prefix is refused, where a
    // strtoull-like parser would take a leading part.
    const Case cases[] = {
            {                   "1",                     1},
            {           "280000000",           280'000'000},
            { "1000000000000000000", ripshow::MaxWorkLimit},
            { "1000000000000000001",          std::nullopt},
            {"18446744073709551616",          std::nullopt},
            {                   "0",          std::nullopt},
            {                  "-5",          std::nullopt},
            {                  "+5",          std::nullopt},
            {                    "",          std::nullopt},
            {                  " 5",          std::nullopt},
            {                  "5 ",          std::nullopt},
            {                 "12x",          std::nullopt},
            {                 "1e9",          std::nullopt},
            {                "0x10",          std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both sides are optionals, so a refused text equals only nullopt; a parser that returned
        // 0 for it would fail here.
        EXPECT_EQ(ripshow::ParseWorkLimit(c.text), c.value);
    }
}

TEST(WorkLimit, RipshowTakesMaxWorkAfterThePictureName)
{
    struct Case {
        // The whole command line, program name first.
        std::vector<std::string> words;
        std::optional<uint64_t> value; // nothing: an error
    };
    const Case cases[] = {
            {                      {"ripshow", "pic"}, ripshow::DefaultMaxWork},
            {{"ripshow", "pic", "--max-work", "1000"},                    1000},
            {     {"ripshow", "pic", "--max-work=77"},                      77},
            {        {"ripshow", "pic", "--max-work"},            std::nullopt},
            {   {"ripshow", "pic", "--max-work", "0"},            std::nullopt},
            {   {"ripshow", "pic", "--max-work=lots"},            std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        // The 2 skips the program and picture names, so parsing starts at the first option. In the
        // first case that is already the end of the words, and the default limit must remain.
        const ripshow::ParsedViewerOptions parsed = ripshow::ParseViewerOptions(c.words, 2);
        // After an error only the error is checked; the limit in the options has no agreed value
        // then.
        if (c.value) {
            EXPECT_FALSE(parsed.error);
            EXPECT_EQ(parsed.options.render.max_work, *c.value);
        } else {
            EXPECT_TRUE(parsed.error);
        }
    }
}

// Real-looking pictures: 64 KB of one command family, with the places and sizes a picture of
// that kind has, drawn from a fixed seed.
struct FamilyCase {
    // Shown in failure traces, but also compared in FamilyPicture: the name "text window" switches
    // that family to raw text, so renaming it changes the picture.
    const char* name;
    // When set, the family is run with the complete command set alone.
    bool complete_only;
    // One command (or a few that belong together), drawn from the generator.
    std::string (*unit)(std::mt19937&);
    // Put once before the units, with its own ! and line end. Empty for families that need no
    // setup.
    std::string head;
};

// Both ends are included, and low must not be above high.
int Between(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::string Point(std::mt19937& random)
{
    return M(Between(random, 0, 639)) + M(Between(random, 0, 349));
}

// The first corner stays far enough from the right and bottom edges for the largest box: with
// most_wide 300, x is at most 339 and the second corner at most 639. The sizes start at 1, so the
// second corner is always right of and below the first.
std::string Box(std::mt19937& random, int most_wide, int most_high)
{
    const int x = Between(random, 0, 639 - most_wide);
    const int y = Between(random, 0, 349 - most_high);
    return M(x) + M(y) + M(x + Between(random, 1, most_wide)) +
           M(y + Between(random, 1, most_high));
}

// Colour 0 is left out of the draw.
std::string Colour(std::mt19937& random)
{
    return "|c" + M(Between(random, 1, 15));
}

// The units carry neither the leading ! nor a line end, since FamilyPicture adds both. The lambdas
// must stay without captures, or they would not convert to the plain function pointer in
// FamilyCase.
const FamilyCase Families[] = {
        {               "lines",
         false,                  [](std::mt19937& r) { return Colour(r) + "|L" + Point(r) + Point(r); },
         ""                                                                                                               },
        {          "rectangles",
         false,                     [](std::mt19937& r) { return Colour(r) + "|R" + Box(r, 300, 200); },
         ""                                                                                                               },
        {                "bars",
         false, [](std::mt19937& r) { return "|S01" + M(Between(r, 1, 15)) + "|B" + Box(r, 200, 100); },
         ""                                                                                                               },
        {"circles and ellipses",
         false,                                                                               [](std::mt19937& r) {
                                                                               return Colour(r) + "|C" + Point(r) + M(Between(r, 5, 120)) + "|o" + Point(r) +
                                                                               M(Between(r, 5, 80)) + M(Between(r, 5, 60));
                                                                               },                        ""},
        {                "arcs",
         false,                                                                               [](std::mt19937& r) {
                                                                               // The two angles are drawn independently, so the
                                                                               // start may be larger than the end. 359 is 9Z, which
                                                                               // still fits two digits.
                                                                               return Colour(r) + "|A" + Point(r) + M(Between(r, 0, 359)) + M(Between(r, 0, 359)) +
                                                                               M(Between(r, 5, 150));
                                                                               },                        ""},
        {                "pies",
         false,                                                                               [](std::mt19937& r) {
                                                                               return "|S01" + M(Between(r, 1, 15)) + "|I" + Point(r) + M(Between(r, 0, 359)) +
                                                                               M(Between(r, 0, 359)) + M(Between(r, 5, 100));
                                                                               },                        ""},
        {            "polygons",
         false,                                                                               [](std::mt19937& r) {
                                                                               // The 06 announces six points and must agree with
                                                                               // the loop below. The base point leaves room for the
                                                                               // offsets: 440 + 199 is 639 and 200 + 149 is 349.
                                                                               std::string p = "|S01" + M(Between(r, 1, 15)) + "|p06";
                                                                               const int x = Between(r, 0, 440);
                                                                               const int y = Between(r, 0, 200);
                                                                               for (int i = 0; i < 6; ++i) {
                                                                               p += M(x + Between(r, 0, 199)) + M(y + Between(r, 0, 149));
                                                                               }
                                                                               return p;
                                                                               },                        ""},
        {         "flood fills",
         false,                                                                               [](std::mt19937& r) {
                                                                               // The fill needs its frame first: a rectangle in
                                                                               // colour 0F, then a fill started at its middle that
                                                                               // stops at 0F. The fill colours end at 14 so that
                                                                               // the fill never has the colour of its border. The
                                                                               // farthest corner, 620,330, is on the screen.
                                                                               const int x = Between(r, 0, 500);
                                                                               const int y = Between(r, 0, 250);
                                                                               return "|c0F|R" + M(x) + M(y) + M(x + 120) + M(y + 80) + "|S01" +
                                                                               M(Between(r, 1, 14)) + "|F" + M(x + 60) + M(y + 40) + "0F";
                                                                               },                        ""},
        {                "text",
         false,                                                                               [](std::mt19937& r) {
                                                                               return "|Y" + M(Between(r, 0, 4)) + "00" + M(Between(r, 1, 4)) + "|@" + Point(r) +
                                                                               "The quick brown fox jumps over the lazy dog";
                                                                               },                        ""},
        {"images and clipboard",
         false,      [](std::mt19937& r) { return "|1C" + Box(r, 160, 100) + "|1P" + Point(r) + "00"; },
         ""                                                                                                               },
        {              "scenes",
         true,                                                                               [](std::mt19937& r) {
                                                                               // Needs SCENE.RIP in the picture folder. The | of
                                                                               // the next command ends the file name.
                                                                               return "|1R00000000SCENE|c" + M(Between(r, 1, 15)) + "|L" + Point(r) + Point(r);
                                                                               },                        "" },
        {               "icons",
         true,                                                                               [](std::mt19937& r) {
                                                                               // Needs ICON.ICN in the picture folder. The largest
                                                                               // place, 600,310, keeps the 32 x 32 icon on the
                                                                               // screen, its last pixel at 631,341.
                                                                               return "|1I" + M(Between(r, 0, 600)) + M(Between(r, 0, 310)) + M(Between(r, 0, 1)) +
                                                                               "010ICON";
                                                                               },                        "" },
        {             "buttons",
         true,                                                                               [](std::mt19937& r) {
                                                                               // The head sets the button style once, before any
                                                                               // button. In it 512 | 8 is 520, 00EG in four digits;
                                                                               // substr(1) drops the first 0 because the string
                                                                               // before already ends with it.
                                                                               const int x = Between(r, 0, 520);
                                                                               const int y = Between(r, 0, 320);
                                                                               return "|1U" + M(x) + M(y) + M(x + 100) + M(y + 24) + "00" + M(Between(r, 0, 1), 1) +
                                                                               "0<>Choice<>";
                                                                               }, "!|1B0000020" + M(512 | 8, 4).substr(1) + M(2) + "0F00" + "0F0807" + "00000C0D000000\r\n"},
        {         "text window",
         true,                                                                               [](std::mt19937& r) {
                                                                               return std::string(static_cast<std::size_t>(Between(r, 10, 75)), 'x');
                                                                               },                        ""                            },
};

// Commands of the family's unit run one after the other; the complete set reads them as lines,
// the text window family as lines of raw text.
std::string FamilyPicture(const FamilyCase& family)
{
    // A new generator with the same seed for each family: a run repeats the same picture, and a
    // change to one family leaves the others alone.
    std::mt19937 random(1994);
    std::string picture = family.head;
    // Made a std::string first, since comparing two const char pointers would compare addresses.
    const bool text = std::string(family.name) == "text window";
    for (;;) {
        const std::string unit = family.unit(random);
        const std::string line = text ? unit + "\r\n" : "!" + unit + "\r\n";
        // Tested before the line is added, so the picture never passes PictureBytes and never ends
        // in half a command. It stops less than one line short of the size.
        if (picture.size() + line.size() > PictureBytes) {
            break;
        }
        picture += line;
    }
    return picture;
}

// A 32 x 32 icon in four colours.
std::string Icon()
{
    // The braces list four separate bytes; a string literal would end at the first zero. With 32
    // rows of four planes of four bytes, 512 in all, and the closing byte, the icon is 517 bytes
    // long.
    std::string icon{31, 0, 31, 0};
    for (int r = 0; r < 32; ++r) {
        for (int plane = 0; plane < 4; ++plane) {
            for (int b = 0; b < 4; ++b) {
                // Bit number plane of the row picks the pattern: row 5, binary 0101, gets F0 in
                // planes 0 and 2 and 0F in planes 1 and 3. Each row so alternates between two
                // colours every four pixels.
                icon.push_back(static_cast<char>(((r >> plane) & 1) != 0 ? 0xF0 : 0x0F));
            }
        }
    }
    icon.push_back(0);
    return icon;
}

TEST(WorkLimit, RealLookingPicturesOfEveryCommandFamilyStayUnderTheDefault)
{
    const Folder folder("work_limit_families");
    // Both files are there for every family, though only the icon and scene units name them.
    folder.Write("ICON.ICN", Icon());
    folder.Write("SCENE.RIP",
                 "!|c0E|R0A0A5050|S0103|B0B0B4F4F|C3232" + M(30) + "\r\n!|1B00000200" +
                         "0000000F08070000000C0D000000\r\n");
    for (const FamilyCase& family : Families) {
        const std::string picture = FamilyPicture(family);
        for (const ripshow::CommandSet set :
             {ripshow::CommandSet::Viewer, ripshow::CommandSet::Complete}) {
            if (family.complete_only && set == ripshow::CommandSet::Viewer) {
                continue;
            }
            SCOPED_TRACE(std::string(family.name) +
                         (set == ripshow::CommandSet::Viewer ? " (viewer)" : " (complete)"));
            const ripshow::Rendering r =
                    ripshow::Render(Bytes(picture), Options(set, folder.Path()));
            // Guards the test itself: a generator that stopped early would stay under the limit
            // for the wrong reason. The units are all shorter than 200 bytes, so a full picture
            // always passes.
            EXPECT_GE(picture.size(), PictureBytes - 200);
            EXPECT_FALSE(r.work_limit_reached);
            EXPECT_FALSE(WarnsOfTheLimit(r, ripshow::DefaultMaxWork));
            EXPECT_LT(r.work, ripshow::DefaultMaxWork);
            // The picture was drawn: it did more than read its bytes.
            EXPECT_GT(r.work, picture.size());
        }
    }
}

} // namespace
