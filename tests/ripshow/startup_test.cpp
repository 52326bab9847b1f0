/*
 * Runs the viewer as a whole program inside the test process and checks its exit code, its console
 * lines and the screen at the moment it waits for a key. The fixture lays out a program directory
 * with a picture under a temporary directory, and RunViewer starts a new viewer on the shared
 * machine for each run. Tests that need clean console output and key counts put their own host on
 * that machine and afterwards put the fixture's host back. Exit codes 251 to 255 stand for the
 * different start-up failures, 0 for a picture that was shown. Path splitting and upper-casing, on
 * which the file names depend, are tested on their own first.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ripshow/clipboard.h"
#include "ripshow/ripshow.h"
#include "ripshow/startup.h"
#include "ripshow/viewer.h"
#include "viewer_fixture.h"

namespace {

// The whole console output of a run that showed its picture: two lines of blanks. A failed start
// writes its error line instead.
constexpr const char* ClosingLines =
        "                                                                 \r\n"
        "                                \r\n";

// Both slashes separate, and dir keeps its last one. A colon does not separate, so "c:castle" is
// all name. The extension comes without its dot and is cut to three characters ("ripx" gives
// "rip"), while a long name stays whole. A dot inside a directory, as in "\\pics.old\\castle",
// starts no extension.
TEST(SplitPath, SplitsAtTheLastSeparatorAndTheLastDotAfterIt)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
            {                   "castle",                "",                "castle",    ""},
            {               "castle.txt",                "",                "castle", "txt"},
            {                  "castle.",                "",                "castle",    ""},
            {                ".\\castle",             ".\\",                "castle",    ""},
            {          "..\\art\\castle",       "..\\art\\",                "castle",    ""},
            {                 "c:castle",                "",              "c:castle",    ""},
            {                    "art\\",           "art\\",                      "",    ""},
            {                     ".rip",                "",                      "", "rip"},
            {       "\\pics.old\\castle",    "\\pics.old\\",                "castle",    ""},
            {              "castle.ripx",                "",                "castle", "rip"},
            {"averyveryverylongname.rip",                "", "averyveryverylongname", "rip"},
            {    "C:\\VIEW\\PROGRAM.EXE",      "C:\\VIEW\\",               "PROGRAM", "EXE"},
            {   "/usr/local/bin/ripshow", "/usr/local/bin/",               "ripshow",    ""},
            {      "art/pics.old/castle",   "art/pics.old/",                "castle",    ""},
            {                    "a.b.c",                "",                   "a.b",   "c"},
            {                         "",                "",                      "",    ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ripshow::PathParts parts = ripshow::SplitPath(c.path);
        EXPECT_EQ(parts.dir, c.dir);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.ext, c.ext);
    }
}

TEST(UpperCase, ChangesOnlyTheLettersAToZ)
{
    EXPECT_EQ(ripshow::UpperCase("castle.rip"), "CASTLE.RIP");
    // The brace comes directly after z in ASCII, so a range one too wide would change it; the
    // bytes above 0x7F must stay too.
    EXPECT_EQ(ripshow::UpperCase("a-z_{}\x81\xe9"), "A-Z_{}\x81\xe9");
}

// The viewer as a program, from its argument to its exit code and console lines.
class StartupTest : public ViewerTest {
protected:
    void SetUp() override
    {
        // The base class has to go first: dir and WriteFile are used right after it.
        ViewerTest::SetUp();
        program = (dir / "bin" / "ripshow").string();
        // The program directory as the viewer forms it: upper-cased, with its RIP\ default.
        upper_default_dir = ripshow::UpperCase((dir / "bin").string() + "/") + "RIP\\";
        // Numbers in the picture are base 36: colour 0E is 14, and 11 is 36 + 1 = 37, which gives
        // the line's far corner (37, 37).
        WriteFile("bin/RIP/castle.rip", "!|c0E|L00001111\r\n");
    }

    // A fresh run with the overrides of the test.
    int RunViewer(std::vector<std::string> arguments)
    {
        // The program's path goes in front as argument zero; the viewer forms its default picture
        // directory from it.
        arguments.insert(arguments.begin(), program);
        // Each run replaces the fixture's viewer, and the new one stays after the run for a test
        // to inspect. The machine is kept, so keys already pushed to its keyboard are still there.
        viewer = std::make_unique<ripshow::Viewer>(*machine, ripshow::RenderOptions{});
        // Both overrides must be in place before Run starts. They are copied from the fixture's
        // members, which keep their values for later runs in the same test.
        viewer->ega_information_override = ega_information;
        viewer->driver_override = driver;
        return ripshow::Run(*viewer, std::move(arguments));
    }

    std::optional<uint8_t> ega_information;
    const void* driver = nullptr;
    std::string program;
    std::string upper_default_dir;
};

TEST_F(StartupTest, StartUpFailuresWriteTheirLineAndEndWithTheirCode)
{
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        std::string line;
    };
    const std::vector<Case> cases = {
            {            {}, 253,            "Error: No filename specified on the Command Line."},
            {     {"art\\"}, 252,       "Error: Invalid filename specified on the Command Line."},
            {      {"art/"}, 252,       "Error: Invalid filename specified on the Command Line."},
            {      {".rip"}, 252,       "Error: Invalid filename specified on the Command Line."},
            {   {"nothere"}, 255,  "Error: " + upper_default_dir + "NOTHERE.RIP does not exist."},
            {  {"c:castle"}, 255, "Error: " + upper_default_dir + "C:CASTLE.RIP does not exist."},
            {{"castle.txt"}, 255,   "Error: " + upper_default_dir + "CASTLE.TXT does not exist."},
            {      {"pics"}, 255,     "Error: " + upper_default_dir + "PICS.RIP does not exist."},
    };
    // Gives "pics" a directory where its picture would be; a directory under the right name must
    // still be reported as not existing.
    std::filesystem::create_directories(dir / "bin" / "RIP" / "pics.rip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new host for each case starts with empty output and no key waits, so the checks see
        // this run alone.
        frontends::HeadlessHost fresh(frontends::HeadlessHost::EndOfInput::Enter);
        machine->host = &fresh;
        EXPECT_EQ(RunViewer(c.arguments), c.exit_code);
        EXPECT_EQ(fresh.ConsoleOutput(), c.line + "\r\n");
        EXPECT_EQ(fresh.KeyWaits(), 0);
    }
    // The hosts made in the loop are gone by now; without this the machine would keep a pointer to
    // the last of them.
    machine->host = &host;
}

TEST_F(StartupTest, AdapterWithout128KilobytesIsRefused)
{
    // The refused codes 0x00 and 0x10 differ only in a higher bit, so setting that bit does not
    // help. Codes 1 to 3 below are accepted.
    for (uint8_t code : {uint8_t{0x00}, uint8_t{0x10}}) {
        // Cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(code));
        frontends::HeadlessHost fresh(frontends::HeadlessHost::EndOfInput::Enter);
        machine->host = &fresh;
        ega_information = code;
        EXPECT_EQ(RunViewer({"castle"}), 251);
        EXPECT_EQ(fresh.ConsoleOutput(), "Unable to detect EGA or better graphics.\r\n");
    }
    for (uint8_t code : {uint8_t{0x01}, uint8_t{0x02}, uint8_t{0x03}}) {
        SCOPED_TRACE(static_cast<int>(code));
        frontends::HeadlessHost fresh(frontends::HeadlessHost::EndOfInput::Enter);
        machine->host = &fresh;
        ega_information = code;
        EXPECT_EQ(RunViewer({"castle"}), 0);
    }
    machine->host = &host;
}

TEST_F(StartupTest, DriverThatWillNotRegisterEndsWith254)
{
    // Static, because the viewer that receives this pointer stays in the fixture after the test
    // body has returned.
    static const char not_a_driver[16] = "not a driver";
    driver = not_a_driver;
    EXPECT_EQ(RunViewer({"castle"}), 254);
    EXPECT_EQ(host.ConsoleOutput(), "Error: Graphic Driver not Registered.\r\n");
}

TEST_F(StartupTest, BareNameIsFoundInTheRipFolderWhateverItsCaseOnDisk)
{
    // Case is ignored in directories as well as in the name, a missing extension becomes .rip,
    // "ripx" is cut to it, and a second argument has no effect.
    const std::vector<std::vector<std::string>> accepted = {
            {                                     "castle"},
            {                                     "CASTLE"},
            {                                    "castle."},
            {                                "castle.ripx"},
            {                                     "castle","second argument"},
            {    (dir / "bin" / "RIP" / "castle").string()                                            },
            {(dir / "BIN" / "rip" / "Castle.Rip").string()},
    };
    for (const auto& arguments : accepted) {
        SCOPED_TRACE(arguments[0]);
        frontends::HeadlessHost fresh(frontends::HeadlessHost::EndOfInput::Enter);
        // No pixel has the value -1, so the check below fails if the key wait never happens.
        int pixel_at_key_wait = -1;
        bool graphics_at_key_wait = false;
        // The screen has to be sampled from inside the key wait: by the time Run returns, the
        // viewer is back in text mode.
        fresh.on_key_wait = [&](pc::Machine& m) {
            pixel_at_key_wait = m.ega.Pixel(37, 37);
            graphics_at_key_wait = m.InGraphicsMode();
        };
        machine->host = &fresh;
        EXPECT_EQ(RunViewer(arguments), 0);
        EXPECT_EQ(fresh.ConsoleOutput(), ClosingLines);
        EXPECT_EQ(fresh.KeyWaits(), 1);
        // The picture was on the screen at the key wait: a yellow line from (0, 0) to (37, 37).
        EXPECT_TRUE(graphics_at_key_wait);
        EXPECT_EQ(pixel_at_key_wait, 14);
    }
    machine->host = &host;
}

TEST_F(StartupTest, InstalledCopyFindsBarePicturesInItsDataDirectory)
{
    // bin/ripshow beside share/ripshow/RIP/, as an installation lays them out.
    WriteFile("share/ripshow/RIP/harbour.rip", "!|c0E|L00001111\r\n");
    // The picture exists only under share, so a yellow pixel at the key wait shows that it was
    // found there.
    frontends::HeadlessHost fresh(frontends::HeadlessHost::EndOfInput::Enter);
    int pixel_at_key_wait = -1;
    fresh.on_key_wait = [&](pc::Machine& m) { pixel_at_key_wait = m.ega.Pixel(37, 37); };
    machine->host = &fresh;
    EXPECT_EQ(RunViewer({"harbour"}), 0);
    EXPECT_EQ(pixel_at_key_wait, 14);
    machine->host = &host;

    // A name with a directory is not looked for there, and the missing name is the one formed
    // from the program's own directory.
    frontends::HeadlessHost second(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &second;
    EXPECT_EQ(RunViewer({"nowhere"}), 255);
    EXPECT_EQ(second.ConsoleOutput(),
              "Error: " + upper_default_dir + "NOWHERE.RIP does not exist.\r\n");
    machine->host = &host;
}

TEST_F(StartupTest, RelativeNameIsTakenFromTheCurrentDirectory)
{
    WriteFile("work/here.rip", "!|c01\r\n");
    // The current directory belongs to the whole process. It is restored at the end, and the
    // checks between are EXPECTs, so a failed one does not skip that.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir / "work");
    EXPECT_EQ(RunViewer({".\\here"}), 0);
    EXPECT_EQ(RunViewer({"./HERE.rip"}), 0);
    std::filesystem::current_path(saved);
}

TEST_F(StartupTest, ReadOnlyPictureIsShown)
{
    const std::string path = WriteFile("bin/RIP/locked.rip", "!|c01\r\n");
    // Opening the picture for writing would now be refused to an ordinary user, so the viewer has
    // to manage with reading.
    chmod(path.c_str(), 0444);
    EXPECT_EQ(RunViewer({"locked"}), 0);
}

TEST_F(StartupTest, KeysTypedDuringTheDrawingAreDiscardedAfterTheFirst)
{
    for (uint8_t c : {uint8_t{'a'}, uint8_t{'b'}, uint8_t{'c'}}) {
        // Pushed before the run, so the keys are already waiting when the picture is finished.
        machine->keyboard.Push(pc::KeyForCharacter(c));
    }
    EXPECT_EQ(RunViewer({"castle"}), 0);
    EXPECT_TRUE(machine->keyboard.Empty());
    // The first waiting key ended the wait without the host being asked for one; the other two
    // were thrown away.
    EXPECT_EQ(host.KeyWaits(), 0);
    EXPECT_EQ(host.ConsoleOutput(), ClosingLines);
}

TEST_F(StartupTest, ViewerEndsInTextModeWithTheClipboardReleased)
{
    // The first command copies the square from (0, 0) to (36, 36) to the clipboard, base 36 "10"
    // being 36; the second pastes it at (72, 72).
    WriteFile("bin/RIP/clip.rip", "!|1C0000101000|1P202000\r\n");
    // Measured on the fixture's own viewer before RunViewer replaces it; the new viewer's heap is
    // compared with this figure.
    const int32_t fresh_heap = viewer->run_time.MaxAvail();
    bool held_at_key_wait = false;
    int32_t heap_at_key_wait = 0;
    // The callback looks up viewer when it runs, so it sees the one RunViewer has just made, not
    // the one measured above.
    host.on_key_wait = [&](pc::Machine&) {
        held_at_key_wait = viewer->clipboard.ClipboardHeld;
        heap_at_key_wait = viewer->run_time.MaxAvail();
    };
    EXPECT_EQ(RunViewer({"clip"}), 0);
    // This also proves that the wait took place; the heap check alone would pass with its initial
    // 0.
    EXPECT_TRUE(held_at_key_wait);
    EXPECT_LT(heap_at_key_wait, fresh_heap);
    EXPECT_FALSE(machine->InGraphicsMode());
    EXPECT_FALSE(viewer->clipboard.ClipboardHeld);
    EXPECT_EQ(viewer->run_time.MaxAvail(), fresh_heap);
}

} // namespace
