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
    int Run(const std::string& arguments, const std::string& input)
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path();
        const std::string stem = "ripshow-program-" + std::to_string(getpid());
        const std::filesystem::path in = dir / (stem + ".in");
        const std::filesystem::path out = dir / (stem + ".out");
        const std::filesystem::path err = dir / (stem + ".err");
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                                    std::string(RIPSHOW_PATH) + " " + arguments + " <" +
                                    in.string() + " >" + out.string() + " 2>" + err.string();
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
