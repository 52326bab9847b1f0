#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The ripshow program itself, run without a display or terminal, so that it shows its console
// lines on standard output and takes its key from standard input.
class ProgramTest : public ::testing::Test {
protected:
    // The environment is the test's without a display unless display names one.
    int Run(const std::string& arguments,
            const std::string& input,
            const std::string& display = "",
            const std::string& program = RIPSHOW_PATH)
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path();
        const std::string stem = "ripshow-program-" + std::to_string(getpid());
        const std::filesystem::path in = dir / (stem + ".in");
        const std::filesystem::path out = dir / (stem + ".out");
        const std::filesystem::path err = dir / (stem + ".err");
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                                    (display.empty() ? std::string() : "DISPLAY=" + display + " ") +
                                    program + " " + arguments + " <" + in.string() + " >" +
                                    out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        output = ReadAll(out);
        errors = ReadAll(err);
        std::filesystem::remove(in);
        std::filesystem::remove(out);
        std::filesystem::remove(err);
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
