#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The ripshow program itself, run without a display or terminal, so that it shows its console
// lines on standard output and takes its key from standard input.
class ProgramTest : public ::testing::Test {
protected:
    // The environment is the test's without a display unless display names one, with the
    // variables ("NAME=value ...") added.
    int Run(const std::string& arguments,
            const std::string& input,
            const std::string& display = "",
            const std::string& program = RIPSHOW_PATH,
            const std::string& variables = "")
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path();
        const std::string stem = "ripshow-program-" + std::to_string(getpid());
        const std::filesystem::path in = dir / (stem + ".in");
        const std::filesystem::path out = dir / (stem + ".out");
        const std::filesystem::path err = dir / (stem + ".err");
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                                    (display.empty() ? std::string() : "DISPLAY=" + display + " ") +
                                    variables + " " + program + " " + arguments + " <" +
                                    in.string() + " >" + out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        output = ReadAll(out);
        errors = ReadAll(err);
        std::filesystem::remove(in);
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // "program demo" in a terminal of 80 x 24 cells without a display: the device attributes
    // query is answered as a VT220 without sixels would, and the key "x" goes with the first
    // output after the answer; a program that sends no query gets "x" and Enter at the start.
    // output is all that the terminal was sent, standard error included.
    int RunInTerminal(const std::string& program)
    {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        int master = -1;
        const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
        if (child == 0) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::setenv("TERM", "xterm-256color", 1);
            ::execl(program.c_str(), program.c_str(), "demo", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (child < 0) {
            return -1;
        }
        output.clear();
        bool answered = false;
        bool key_sent = false;
        while (true) {
            pollfd entry{master, POLLIN, 0};
            const int ready = ::poll(&entry, 1, key_sent ? 5000 : 500);
            if (ready == 0 && !key_sent && output.find("\033[c") == std::string::npos) {
                key_sent = ::write(master, "x\r", 2) == 2;
                continue;
            }
            if (ready <= 0) {
                break;
            }
            char buffer[65536];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) {
                break; // the child has gone and closed the terminal
            }
            output.append(buffer, static_cast<std::size_t>(n));
            if (!answered && output.find("\033[c") != std::string::npos) {
                answered = ::write(master, "\033[?62;22c", 9) == 9;
            } else if (answered && !key_sent) {
                key_sent = ::write(master, "x", 1) == 1;
            }
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(master);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string ReadAll(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string output; // standard output: the console lines
    std::string errors; // standard error
};

TEST_F(ProgramTest, ShowsTheDemoAndEndsWithTheTwoLinesOfSpaces)
{
    const std::string closing = std::string(65, ' ') + "\n" + std::string(32, ' ') + "\n";
    EXPECT_EQ(Run("demo", "x"), 0);
    EXPECT_EQ(output, closing);
    EXPECT_EQ(errors, "");
    // End of input counts as the key.
    EXPECT_EQ(Run("DEMO.RIP", ""), 0);
    EXPECT_EQ(output, closing);
}

// The window module is loaded only when a display is named; a missing module is reported then,
// and the viewer goes on without a window. A module that finds no display says nothing.
TEST_F(ProgramTest, AMissingWindowModuleIsReportedOnlyWhenAWindowIsWanted)
{
    namespace fs = std::filesystem;
    const std::string closing = std::string(65, ' ') + "\n" + std::string(32, ' ') + "\n";
    const fs::path bin = fs::path(RIPSHOW_PATH).parent_path();
    if (!fs::exists(bin / "ripshow-window.so")) {
        GTEST_SKIP() << "built without the window";
    }
    // A copy of the program with its pictures and fonts but without the module.
    const fs::path alone =
            fs::temp_directory_path() / ("ripshow-alone-" + std::to_string(getpid()));
    fs::create_directories(alone);
    fs::copy_file(RIPSHOW_PATH, alone / "ripshow");
    fs::create_directory_symlink(bin / "RIP", alone / "RIP");
    fs::create_directory_symlink(bin / "FONTS", alone / "FONTS");
    const std::string copy = (alone / "ripshow").string();

    EXPECT_EQ(Run("demo", "x", "", copy), 0);
    EXPECT_EQ(output, closing);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Run("demo", "x", ":9999", copy), 0);
    EXPECT_EQ(errors.rfind("ripshow: no window: ", 0), 0u) << errors;
    EXPECT_NE(errors.find("ripshow-window.so"), std::string::npos) << errors;
    EXPECT_EQ(output, closing);
    EXPECT_EQ(Run("demo", "x", ":9999"), 0);
    EXPECT_EQ(output, closing);
    EXPECT_EQ(errors, "");
    fs::remove_all(alone);
}

// Without a display or terminal the viewer loads neither front end module, and so none of the
// libraries behind them.
TEST_F(ProgramTest, ARunWithoutDisplayOrTerminalLoadsNoFrontEndModule)
{
    EXPECT_EQ(Run("demo", "x", "", RIPSHOW_PATH, "LD_DEBUG=libs"), 0);
    // The loader's report is there, so that what it does not name was not loaded.
    EXPECT_NE(errors.find("libstdc++"), std::string::npos) << errors;
    for (const char* library : {"ripshow-window.so",
                                "ripshow-terminal.so",
                                "libSDL2",
                                "libchafa",
                                "libglib",
                                "libpng",
                                "libtinfo"}) {
        EXPECT_EQ(errors.find(library), std::string::npos) << library;
    }
}

// The terminal module is loaded only in a terminal; a missing module is reported there, and the
// viewer goes on with console lines.
TEST_F(ProgramTest, TheTerminalModuleIsLoadedInATerminalAndAMissingOneIsReported)
{
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(RIPSHOW_PATH).parent_path();
    if (!fs::exists(bin / "ripshow-terminal.so")) {
        GTEST_SKIP() << "built without the terminal pictures";
    }
    EXPECT_EQ(RunInTerminal(RIPSHOW_PATH), 0);
    EXPECT_NE(output.find("\033[c"), std::string::npos) << "no query: no terminal pictures";
    EXPECT_EQ(output.find("ripshow: "), std::string::npos) << output;

    const fs::path alone =
            fs::temp_directory_path() / ("ripshow-alone-" + std::to_string(getpid()));
    fs::create_directories(alone);
    fs::copy_file(RIPSHOW_PATH, alone / "ripshow");
    fs::create_directory_symlink(bin / "RIP", alone / "RIP");
    fs::create_directory_symlink(bin / "FONTS", alone / "FONTS");
    EXPECT_EQ(RunInTerminal((alone / "ripshow").string()), 0);
    EXPECT_NE(output.find("ripshow: no terminal pictures: "), std::string::npos) << output;
    EXPECT_NE(output.find("ripshow-terminal.so"), std::string::npos) << output;
    EXPECT_EQ(output.find("\033[c"), std::string::npos) << output;
    // The console's closing lines, as without a terminal (the terminal writes CR LF).
    EXPECT_NE(output.find(std::string(32, ' ') + "\r\n"), std::string::npos) << output;
    fs::remove_all(alone);
}

TEST_F(ProgramTest, MissingPictureNamesTheFileAsFormed)
{
    const std::string bin = std::filesystem::path(RIPSHOW_PATH).parent_path().string();
    std::string upper;
    for (char c : bin + "/") {
        upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    EXPECT_EQ(Run("nothere", ""), 255);
    EXPECT_EQ(output, "Error: " + upper + "RIP\\NOTHERE.RIP does not exist.\n");
    EXPECT_NE(errors.find("looked for NOTHERE.RIP"), std::string::npos) << errors;
    EXPECT_EQ(Run("", ""), 253);
    EXPECT_EQ(output, "Error: No filename specified on the Command Line.\n");
    EXPECT_EQ(errors, "");
}

} // namespace
