// --help (-h) and --version of the three programs: the version is CMake's project version,
// shown in the man pages too; ripshow and joinform honour them only as the sole argument, so that
// every other command line keeps its meaning; every option a program's help names is in its man
// page.

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../faults/child_process.h"

namespace {

struct Program {
    const char* name;
    const char* binary;
};

const Program Programs[] = {
        {"joinform", JOINFORM_BINARY},
        { "ripshow",  RIPSHOW_BINARY},
        { "rip2png",  RIP2PNG_BINARY},
};

faults::ChildResult RunProgram(std::vector<std::string> argv)
{
    faults::ChildOptions options;
    options.time_limit_s = 30;
    return faults::RunChild(argv, options);
}

std::string ManPage(const std::string& name)
{
    std::string text;
    const std::string path = std::string(PROJECT_SOURCE_DIR) + "/man/" + name + ".1";
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            text.append(chunk, got);
        }
        std::fclose(file);
    }
    return text;
}

TEST(HelpAndVersion, EveryProgramAnswersAlone)
{
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.name);
        const faults::ChildResult version = RunProgram({program.binary, "--version"});
        EXPECT_TRUE(version.exited && version.exit_code == 0) << faults::Describe(version);
        EXPECT_EQ(version.out, std::string(program.name) + " " + PROJECT_VERSION + "\n");
        const faults::ChildResult help = RunProgram({program.binary, "--help"});
        EXPECT_TRUE(help.exited && help.exit_code == 0) << faults::Describe(help);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + program.name, 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        // -h alone is --help, as in GNU tools.
        const faults::ChildResult short_help = RunProgram({program.binary, "-h"});
        EXPECT_TRUE(short_help.exited && short_help.exit_code == 0) << faults::Describe(short_help);
        EXPECT_EQ(short_help.out, help.out);
    }
}

TEST(HelpAndVersion, ManPagesShowTheVersionAndEveryOptionOfTheHelp)
{
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.name);
        const std::string page = ManPage(program.name);
        ASSERT_FALSE(page.empty());
        EXPECT_NE(page.find(std::string("\"joinform_ripshow ") + PROJECT_VERSION + "\""),
                  std::string::npos)
                << page.substr(0, page.find('\n'));
        const std::string help = RunProgram({program.binary, "--help"}).out;
        // Options as the help writes them: -x or --word, each written in roff as \-x, \-\-word.
        const std::regex option("(^|[\\s\\[|,])(--?[a-z][a-z-]*)");
        std::set<std::string> options;
        for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
             it != std::sregex_iterator();
             ++it) {
            options.insert((*it)[2]);
        }
        EXPECT_GE(options.size(), 2u) << help;
        for (const std::string& name : options) {
            std::string roff;
            for (const char c : name) {
                roff += c == '-' ? std::string("\\-") : std::string(1, c);
            }
            EXPECT_NE(page.find(roff), std::string::npos) << name << " is not in the man page";
        }
    }
}

TEST(HelpAndVersion, WithAnotherArgumentTheyAreNoOptionsOfTheViewerOrTheForm)
{
    // ripshow's first argument is the picture: "--help" is a file name that does not exist,
    // and standard error says where the options go.
    const faults::ChildResult viewer = RunProgram({RIPSHOW_BINARY, "--help", "x"});
    EXPECT_TRUE(viewer.exited && viewer.exit_code == 255) << faults::Describe(viewer);
    EXPECT_NE(viewer.out.find("--HELP.RIP does not exist."), std::string::npos) << viewer.out;
    EXPECT_EQ(viewer.err, "ripshow: options go after the picture name: ripshow demo --baud 9600\n");
    const faults::ChildResult short_viewer = RunProgram({RIPSHOW_BINARY, "-h", "x"});
    EXPECT_TRUE(short_viewer.exited && short_viewer.exit_code == 255)
            << faults::Describe(short_viewer);
    EXPECT_NE(short_viewer.out.find("RIP\\-H.RIP does not exist."), std::string::npos)
            << short_viewer.out;
    // joinform ignores its arguments: the same run as with none.
    const faults::ChildResult plain = RunProgram({JOINFORM_BINARY});
    for (const char* extra : {"--version", "--help", "-h"}) {
        const faults::ChildResult form = RunProgram({JOINFORM_BINARY, extra, "again"});
        EXPECT_EQ(form.exit_code, plain.exit_code) << extra;
        EXPECT_EQ(form.out, plain.out) << extra;
    }
}

TEST(MissingPicture, TheViewersLineIsFollowedByTheFoldersSearchedOnStandardError)
{
    const std::string program = RIPSHOW_BINARY;
    const std::string bin = program.substr(0, program.find_last_of('/'));
    const std::string prefix = bin.substr(0, bin.find_last_of('/'));
    const faults::ChildResult missing = RunProgram({program, "no-such-picture"});
    EXPECT_TRUE(missing.exited && missing.exit_code == 255) << faults::Describe(missing);
    EXPECT_NE(missing.out.find("RIP\\NO-SUCH-PICTURE.RIP does not exist."), std::string::npos)
            << missing.out;
    EXPECT_EQ(missing.err,
              "ripshow: looked for NO-SUCH-PICTURE.RIP, in any case, in " + bin + "/RIP and " +
                      prefix + "/share/ripshow/RIP\n");
    // A name with a folder was looked for there alone, as the line on standard output says.
    const faults::ChildResult path = RunProgram({program, "./no-such-picture"});
    EXPECT_EQ(path.exit_code, 255) << faults::Describe(path);
    EXPECT_EQ(path.err, "");
}

} // namespace
