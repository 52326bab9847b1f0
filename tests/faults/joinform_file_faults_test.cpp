// The questionnaire's application file on a medium that refuses it: a read-only file, a
// directory, a full disk, a current directory that has been removed. Each must end the program
// with the run-time error line and its error number, never with a hang or a crash.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos.h"
#include "headless/headless_host.h"
#include "joinform/joinform.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory that the test works in; the test's own directory is restored after.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        std::string pattern = (fs::temp_directory_path() / "joinform-faults-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
        m_previous = fs::current_path();
        fs::current_path(m_path);
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        fs::current_path(m_previous, ignored);
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
    fs::path m_previous;
};

struct RunResult {
    int exit_code = -1;
    std::string screen; // 25 lines of 80 characters, for failure messages
    std::string text;   // the same characters without line ends, as a line that wraps reads
};

// Role 1 from the menu (the marker starts on it), then empty answers; the host presses
// Ctrl-Break when the keys run out.
RunResult RunJoinformForRole1(int answers)
{
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::CtrlBreak);
    host.ScriptText(" \r" + std::string(static_cast<std::size_t>(answers), '\r'));
    machine->host = &host;
    RunResult result;
    result.exit_code = joinform::Run(*machine, {"joinform"});
    machine->host = nullptr;
    for (int row = 0; row < pc::Machine::TextRows; ++row) {
        for (int column = 0; column < pc::Machine::TextColumns; ++column) {
            const char c = static_cast<char>(machine->color_text[static_cast<std::size_t>(
                    (row * pc::Machine::TextColumns + column) * 2)]);
            result.screen.push_back(c);
            result.text.push_back(c);
        }
        result.screen.push_back('\n');
    }
    return result;
}

bool ShowsRunTimeError(const RunResult& result, int number)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", number);
    const std::regex line(std::string("Runtime error ") + digits +
                          " at [0-9A-F]{4}:[0-9A-F]{4}\\.");
    return std::regex_search(result.text, line);
}

std::string ReadFile(const fs::path& path)
{
    // Read in blocks: a string built from istreambuf_iterators makes GCC see a null stream
    // buffer dereferenced on a path where the buffer reports a character and then the end.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

TEST(JoinformFileFaults, ReadOnlyFileEndsWithError5BeforeTheFirstQuestion)
{
    ScratchDirectory dir;
    {
        std::ofstream("ansi.app") << "kept\r\n";
    }
    fs::permissions("ansi.app",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const RunResult result = RunJoinformForRole1(30);
    EXPECT_EQ(result.exit_code, 5) << result.screen;
    EXPECT_TRUE(ShowsRunTimeError(result, 5)) << result.screen;
    EXPECT_EQ(result.text.find("What is your handle?"), std::string::npos) << result.screen;
    EXPECT_EQ(ReadFile("ansi.app"), "kept\r\n");
}

TEST(JoinformFileFaults, DirectoryOfTheFileNameEndsWithError5)
{
    ScratchDirectory dir;
    fs::create_directory("ANSI.APP");
    const RunResult result = RunJoinformForRole1(30);
    EXPECT_EQ(result.exit_code, 5) << result.screen;
    EXPECT_TRUE(ShowsRunTimeError(result, 5)) << result.screen;
    EXPECT_TRUE(fs::is_directory("ANSI.APP"));
}

TEST(JoinformFileFaults, FullDiskEndsWithError101WhenTheBufferIsWrittenOut)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    ScratchDirectory dir;
    fs::create_symlink("/dev/full", "ansi.app");
    // The first three lines and a few empty answers fill the 128-byte buffer; every block after
    // that cannot be reached.
    const RunResult result = RunJoinformForRole1(30);
    EXPECT_EQ(result.exit_code, 101) << result.screen;
    EXPECT_TRUE(ShowsRunTimeError(result, 101)) << result.screen;
}

TEST(JoinformFileFaults, FullDiskShowsNothingBeforeTheBufferIsWrittenOut)
{
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    ScratchDirectory dir;
    fs::create_symlink("/dev/full", "ansi.app");
    // With no answer typed, Ctrl-Break at the first question comes before any write-out.
    const RunResult result = RunJoinformForRole1(0);
    EXPECT_EQ(result.exit_code, 255) << result.screen;
    EXPECT_NE(result.text.find("What is your handle?"), std::string::npos) << result.screen;
}

TEST(JoinformFileFaults, RemovedCurrentDirectoryEndsWithError3)
{
    ScratchDirectory dir;
    // The directory goes while the program is in it: creating a file there is refused as a
    // path that does not exist.
    const fs::path gone = dir.Path() / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    const RunResult result = RunJoinformForRole1(30);
    EXPECT_EQ(result.exit_code, 3) << result.screen;
    EXPECT_TRUE(ShowsRunTimeError(result, 3)) << result.screen;
}

} // namespace
