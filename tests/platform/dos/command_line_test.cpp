/*
 * Checks the run time's view of the command line, the path of the running program, and the
 * translation of errno values into DOS error numbers. SetCommandLine takes the program name first
 * and the parameters after it, and a new run time starts without any.
 */
#include "dos_fixture.h"

namespace {

using CommandLineTest = DosTest;

TEST_F(CommandLineTest, ParamStrAndParamCount)
{
    EXPECT_EQ(run_time->ParamCount(), 0);
    EXPECT_EQ(run_time->ParamStr(0), "");
    // The first entry is the program itself, so three entries count as two parameters.
    run_time->SetCommandLine({"/opt/view/ripshow", "castle", "extra"});
    EXPECT_EQ(run_time->ParamCount(), 2);
    EXPECT_EQ(run_time->ParamStr(0), "/opt/view/ripshow");
    EXPECT_EQ(run_time->ParamStr(1), "castle");
    EXPECT_EQ(run_time->ParamStr(2), "extra");
    // An index past the end or below zero gives an empty string, not an error.
    EXPECT_EQ(run_time->ParamStr(3), "");
    EXPECT_EQ(run_time->ParamStr(-1), "");
    NewRunTime();
    EXPECT_EQ(run_time->ParamCount(), 0);
}

TEST_F(CommandLineTest, ParametersAreShortStrings)
{
    run_time->SetCommandLine({"prog", std::string(300, 'a')});
    // A short string holds at most 255 characters, so the last 45 of the 300 are cut off.
    EXPECT_EQ(run_time->ParamStr(1), std::string(255, 'a'));
}

TEST_F(CommandLineTest, RunningProgramPathIsThisExecutable)
{
    const std::string path = dos::RunningProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // Holds only while the test executable is built under this name.
    EXPECT_EQ(std::filesystem::path(path).filename(), "dos_test");
}

TEST_F(CommandLineTest, ErrnoToDosErrorNumbers)
{
    // The direction matters where one errno value can come from both: EINVAL is 100 when reading
    // and 101 when writing, while EIO is 162 either way.
    const struct {
        int errno_value;
        bool writing;
        int dos_error;
    } cases[] = {
            { ENOENT, false,   2},
            {ENOTDIR, false,   3},
            { EMFILE, false,   4},
            { ENFILE,  true,   4},
            { EACCES,  true,   5},
            {  EPERM,  true,   5},
            { EISDIR,  true,   5},
            { ENOSPC,  true, 101},
            { EDQUOT,  true, 101},
            {  EROFS,  true, 150},
            {    EIO,  true, 162},
            {    EIO, false, 162},
            {  EBADF, false,   6},
            { EINVAL, false, 100},
            { EINVAL,  true, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "errno " << c.errno_value << " writing " << c.writing);
        EXPECT_EQ(dos::DosErrorFromErrno(c.errno_value, c.writing), c.dos_error);
    }
}

} // namespace
