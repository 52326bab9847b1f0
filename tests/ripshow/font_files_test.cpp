// Stroked fonts read once for many pictures (ripshow::ReadFontFiles): the same pictures as with
// a font folder, the fonts parsed once between all of them, and missing fonts drawn in the 8 x 8
// font as before.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "rendering_checks.h"
#include "ripshow/font_files.h"
#include "ripshow/render.h"
#include "support/golden.h"

namespace {

namespace fs = std::filesystem;

// The reference folder: renders that read fonts from here are what the shared sets are compared
// with.
const std::string FontsDir = std::string(PROJECT_BINARY_DIR) + "/bin/FONTS";

// Text in fonts 1 (TRIP), 3 (SANS) and 4 (GOTH), then in the six fonts the viewer installs.
constexpr std::string_view ThreeFonts = "!|Y01000200|@0A0ATriplex|Y03000200|@0A2ASans serif"
                                        "|Y04000200|@0A4AGothic\r\n";
// Numbers in these commands are base 36: |Y0A selects font 10, and |@0A9A starts its text at x =
// 10, y = 9 * 36 + 10 = 334. Each of the fonts 1 to 10 gets a line of its own, so one font drawn
// differently changes the picture.
constexpr std::string_view EveryFont = "!|Y01000200|@0A0ATRIP|Y02000400|@0A1ALITT"
                                       "|Y03000200|@0A2ASANS|Y04000200|@0A3AGOTH"
                                       "|Y05000200|@0A4ASCRI|Y06000200|@0A5ASIMP"
                                       "|Y07000200|@0A6ATSCR|Y08000200|@0A7ALCOM"
                                       "|Y09000200|@0A8AEURO|Y0A000200|@0A9ABOLD\r\n";

// The span only points into the text, which must outlive it; the constants above do.
std::span<const uint8_t> BytesOf(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

ripshow::RenderOptions WithFontDir(const std::string& font_dir,
                                   ripshow::CommandSet set = ripshow::CommandSet::Viewer)
{
    ripshow::RenderOptions options;
    options.command_set = set;
    options.font_dir = font_dir;
    options.picture_dir = CORPUS_DIR;
    return options;
}

ripshow::RenderOptions WithFonts(std::shared_ptr<const ripshow::FontFiles> fonts,
                                 ripshow::CommandSet set = ripshow::CommandSet::Viewer)
{
    // The folder does not exist, so a render that went to font_dir instead of the given set would
    // find no fonts there and differ from its reference.
    ripshow::RenderOptions options = WithFontDir("/nonexistent/fonts", set);
    options.fonts = std::move(fonts);
    return options;
}

using ripshow_test::ExpectSameRendering;

// A folder of its own for a test, removed with it; the current folder is put back.
class FontFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before a test can move the process elsewhere; TearDown needs it.
        m_old_dir = fs::current_path();
        // The process id and the test name keep test programs running side by side out of each
        // other's folders.
        m_dir = fs::temp_directory_path() /
                ("ripshow_font_files_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir / "fonts");
        fs::create_directories(m_dir / "here");
    }
    void TearDown() override
    {
        // Leaves the folder before deleting it, as a test that stopped early may still be inside.
        // The error code keeps a failed clean-up from throwing.
        fs::current_path(m_old_dir);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    std::string Fonts() const { return (m_dir / "fonts").string(); }
    void Copy(const std::string& file, const fs::path& to) const
    {
        // copy_file fails if the target exists, so a file can be copied only once into a folder
        // that has not been emptied.
        fs::copy_file(fs::path(FontsDir) / file, to / file);
    }
    void Write(const fs::path& path, std::string_view bytes) const
    {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before anyone reads it.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path m_dir;
    fs::path m_old_dir;
};

TEST(FontFiles, CorpusDrawnByEightThreadsWithOneSetEqualsItsRendersWithTheFontFolder)
{
    const auto fonts = ripshow::ReadFontFiles(FontsDir);
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<std::string> names;
    for (const std::string& stem : test_support::FileStems(CORPUS_DIR, ".rip")) {
        const std::string bytes =
                test_support::ReadFileBytes(fs::path(CORPUS_DIR) / (stem + ".rip"));
        pictures.emplace_back(bytes.begin(), bytes.end());
        names.push_back(stem);
    }
    // Must come before the threads: the job arithmetic divides by this size, and leaving the test
    // with unjoined threads would end the program.
    ASSERT_GE(pictures.size(), 30u) << "the corpus is missing from " << CORPUS_DIR;
    const ripshow::CommandSet sets[] = {ripshow::CommandSet::Viewer, ripshow::CommandSet::Complete};
    // One job for each picture and command set. The remainder picks the picture and the quotient
    // the set: with 30 pictures, job 37 is picture 7 in the Complete set.
    const std::size_t count = pictures.size() * 2;
    std::vector<ripshow::Rendering> shared(count);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // The atomic increment gives each job to one thread alone. Each writes only its own
            // element of a vector that is never resized, so the results need no lock.
            for (std::size_t job = next++; job < count; job = next++) {
                shared[job] = ripshow::Render(pictures[job % pictures.size()],
                                              WithFonts(fonts, sets[job / pictures.size()]));
            }
        });
    }
    // After the joins no thread writes to the results any more, and the reference renders below
    // run on this thread alone.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t job = 0; job < count; ++job) {
        const ripshow::CommandSet set = sets[job / pictures.size()];
        SCOPED_TRACE(names[job % pictures.size()] +
                     (set == ripshow::CommandSet::Complete ? " (complete)" : " (viewer)"));
        ExpectSameRendering(
                shared[job],
                ripshow::Render(pictures[job % pictures.size()], WithFontDir(FontsDir, set)));
    }
    // Shows that the renders did go through the shared set, as its cache starts empty.
    EXPECT_GT(fonts->cache->Size(), 0);
}

// Reading the files parses nothing: the cache holds 0 fonts until a picture asks for some, then 3
// after ThreeFonts. Forty more renders in four threads must leave it at 3.
TEST(FontFiles, EachFontIsParsedOnceBetweenManyPicturesInManyThreads)
{
    const auto fonts = ripshow::ReadFontFiles(FontsDir);
    EXPECT_EQ(fonts->files.size(), 10u);
    EXPECT_EQ(fonts->cache->Size(), 0);
    // Rendered before the threads start, so they compare against a picture that no longer changes.
    const ripshow::Rendering first = ripshow::Render(BytesOf(ThreeFonts), WithFonts(fonts));
    EXPECT_EQ(fonts->cache->Size(), 3);
    ExpectSameRendering(first, ripshow::Render(BytesOf(ThreeFonts), WithFontDir(FontsDir)));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                EXPECT_TRUE(ripshow::Render(BytesOf(ThreeFonts), WithFonts(fonts)).pixels ==
                            first.pixels);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(fonts->cache->Size(), 3);
}

TEST(FontFiles, AnEmptyFolderGivesTheFontsBuiltIntoTheLibrary)
{
    const auto fonts = ripshow::ReadFontFiles("");
    EXPECT_EQ(fonts->files.size(), 10u);
    // EveryFont uses all ten fonts, so a font supplied by only one of the two ways would show as a
    // difference.
    ExpectSameRendering(ripshow::Render(BytesOf(EveryFont), WithFonts(fonts)),
                        ripshow::Render(BytesOf(EveryFont), WithFontDir("")));
}

TEST_F(FontFolder, TheFilesAreReadOnceAndNotAgainForEachPicture)
{
    for (const char* file : {"TRIP.CHR", "SANS.CHR", "GOTH.CHR"}) {
        Copy(file, m_dir / "fonts");
    }
    const auto fonts = ripshow::ReadFontFiles(Fonts());
    // The files go after reading but before the first render. As fonts are parsed only when a
    // picture needs them, the set must hold the files' bytes itself. The reference uses FontsDir
    // because this folder is gone.
    fs::remove_all(m_dir / "fonts");
    ExpectSameRendering(ripshow::Render(BytesOf(ThreeFonts), WithFonts(fonts)),
                        ripshow::Render(BytesOf(ThreeFonts), WithFontDir(FontsDir)));
}

// Fonts missing from the folder, or files there that hold no font, are looked for in the
// current folder and are otherwise drawn in the 8 x 8 font, as with font_dir.
TEST_F(FontFolder, FontsMissingFromTheFolderAreDrawnAsWithTheFontFolder)
{
    const ripshow::Rendering complete = ripshow::Render(BytesOf(EveryFont), WithFontDir(FontsDir));
    struct Case {
        const char* name;
        std::vector<const char*> in_folder;
        std::vector<const char*> broken_in_folder; // files of the right name holding no font
        std::vector<const char*> in_current_folder;
    };
    // In the last case SANS.CHR is broken in the folder but good in the current one, so the search
    // must go on past a bad file. The set then holds TRIP, SANS and GOTH: 1 + 2 = 3 files.
    const Case cases[] = {
            {                   "no folder at all",{},{},{}                                                                                                                   },
            {                    "an empty folder",                                   {},                       {},         {}},
            {                         "some fonts", {"TRIP.CHR", "SCRI.CHR", "BOLD.CHR"},                       {},         {}},
            {                       "broken files",                         {"TRIP.CHR"}, {"SANS.CHR", "LCOM.CHR"},         {}},
            {"the current folder after the folder",
             {"TRIP.CHR"},
             {"SANS.CHR"},
             {"SANS.CHR", "GOTH.CHR"}                                                                                         },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty folders; fonts left by the case before would be found and
        // would upset the count.
        fs::remove_all(m_dir / "fonts");
        fs::remove_all(m_dir / "here");
        fs::create_directories(m_dir / "here");
        // The name is more than a label here: changing that text in the table would create the
        // folder. The string_view makes this a comparison of characters, not of pointers.
        if (std::string_view(c.name) != "no folder at all") {
            fs::create_directories(m_dir / "fonts");
        }
        for (const char* file : c.in_folder) {
            Copy(file, m_dir / "fonts");
        }
        for (const char* file : c.broken_in_folder) {
            // A real .CHR file starts with the same four bytes, so looking at those alone would
            // not reject this one.
            Write(m_dir / "fonts" / file, "PK\x08\x08 not a font");
        }
        for (const char* file : c.in_current_folder) {
            Copy(file, m_dir / "here");
        }
        // Has to come before both the read and the render with the folder, as each falls back to
        // the current folder.
        fs::current_path(m_dir / "here");
        const auto fonts = ripshow::ReadFontFiles(Fonts());
        const ripshow::Rendering with_folder =
                ripshow::Render(BytesOf(EveryFont), WithFontDir(Fonts()));
        ExpectSameRendering(ripshow::Render(BytesOf(EveryFont), WithFonts(fonts)), with_folder);
        // Broken files are not counted. The sum holds because no case lists a good copy of the
        // same font in both folders.
        EXPECT_EQ(fonts->files.size(), c.in_folder.size() + c.in_current_folder.size());
        // Missing fonts change the picture: their text is in the 8 x 8 font.
        EXPECT_FALSE(with_folder.pixels == complete.pixels);
        // The next case deletes "here", so the process must not still be standing in it.
        fs::current_path(m_old_dir);
    }
}

} // namespace
