#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_fixture.h"

namespace {

using TextFileTest = DosTest;

TEST_F(TextFileTest, NothingReachesTheDiskBefore128BytesOrClose)
{
    dos::TextFile file;
    dos::Assign(file, PathOf("musician.app"));
    dos::Rewrite(file);
    EXPECT_EQ(Contents(PathOf("musician.app")), "");
    dos::Writeln(file);
    dos::Writeln(file, "- General Questions -");
    dos::Write(file, std::string(127 - 25, 'a'));
    EXPECT_EQ(Contents(PathOf("musician.app")), ""); // 127 bytes buffered
    dos::Write(file, 'b');                           // the 128th
    const std::string first = "\r\n- General Questions -\r\n" + std::string(102, 'a') + "b";
    EXPECT_EQ(Contents(PathOf("musician.app")), first);
    dos::Write(file, "tail\r\nwith CR LF as given\n");
    EXPECT_EQ(Contents(PathOf("musician.app")), first);
    dos::Close(file);
    EXPECT_EQ(Contents(PathOf("musician.app")), first + "tail\r\nwith CR LF as given\n");
}

TEST_F(TextFileTest, SetTextBufChangesWhenTheBufferIsWrittenOut)
{
    dos::TextFile file;
    dos::Assign(file, PathOf("small.txt"));
    dos::SetTextBuf(file, 4);
    dos::Rewrite(file);
    dos::Write(file, "abc");
    EXPECT_EQ(Contents(PathOf("small.txt")), "");
    dos::Write(file, "defgh");
    EXPECT_EQ(Contents(PathOf("small.txt")), "abcdefgh");
    dos::Close(file);
}

TEST_F(TextFileTest, UnclosedFileKeepsOnlyWhatWasWrittenOut)
{
    {
        dos::TextFile file;
        dos::Assign(file, PathOf("left.app"));
        dos::Rewrite(file);
        dos::Write(file, std::string(130, 'x'));
    }
    EXPECT_EQ(Contents(PathOf("left.app")), std::string(128, 'x'));
}

TEST_F(TextFileTest, RewriteEmptiesTheFileOfThatNameInAnyCase)
{
    Put(PathOf("ANSI.APP"), "old contents");
    dos::TextFile file;
    dos::Assign(file, PathOf("ansi.app"));
    dos::Rewrite(file);
    dos::Writeln(file, "new");
    dos::Close(file);
    EXPECT_EQ(Contents(PathOf("ANSI.APP")), "new\r\n");
    EXPECT_FALSE(std::filesystem::exists(PathOf("ansi.app")));
}

TEST_F(TextFileTest, RewriteFailuresGiveDosErrorNumbers)
{
    std::filesystem::create_directories(dir / "coder.app");
    Put(PathOf("ansi.app"), "keep");
    ASSERT_EQ(chmod(PathOf("ansi.app").c_str(), 0444), 0); // refused even to root
    ASSERT_EQ(mkfifo(PathOf("pipe.app").c_str(), 0644), 0);
    const struct {
        std::string name;
        int error;
    } cases[] = {
            {         "missing/vga.app", 3},
            {"missing\\deeper\\vga.app", 3},
            {               "coder.app", 5},
            {               "CODER.APP", 5},
            {                "ansi.app", 5},
            {                "pipe.app", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console::ClrScr();
        dos::TextFile file;
        dos::Assign(file, dir.string() + "/" + c.name);
        EXPECT_EQ(ExitCodeOf([&] { dos::Rewrite(file); }), c.error);
        char expected[32] = {};
        std::snprintf(expected, sizeof expected, "Runtime error %03d at ", c.error);
        EXPECT_EQ(ScreenRow(1).substr(0, 21), expected);
    }
    EXPECT_EQ(Contents(PathOf("ansi.app")), "keep");
}

TEST_F(TextFileTest, ALinuxPathIsOpenedAsItIs)
{
    // "\" is a character of the name and the case must match, where a DOS name would find
    // first/second.rip and PIC.RIP.
    std::filesystem::create_directories(dir / "first");
    Put(PathOf("first/second.rip"), "dos");
    Put(PathOf("first\\second.rip"), "linux");
    Put(PathOf("pic.rip"), "lower");
    dos::TextFile file;
    dos::AssignLinuxPath(file, PathOf("first\\second.rip"));
    dos::Reset(file);
    EXPECT_EQ(dos::Read(file), 'l');
    dos::Close(file);
    dos::Assign(file, PathOf("first\\second.rip"));
    dos::Reset(file);
    EXPECT_EQ(dos::Read(file), 'd');
    dos::Close(file);
    dos::AssignLinuxPath(file, PathOf("PIC.RIP"));
    EXPECT_EQ(ExitCodeOf([&] { dos::Reset(file); }), 2);
}

TEST_F(TextFileTest, NoHandleLeftIsTooManyOpenFiles)
{
    // Lower the process's handle limit to the next free handle, so that no file can be opened.
    // The run-time error line then reaches the host; one call to it beforehand lets the
    // sanitizer's type check of that call see the host while it can still read the process map.
    machine.ConsoleText("");
    machine.ScreenChanged();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int next_fd = dup(0);
    ASSERT_GE(next_fd, 0);
    ::close(next_fd);
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(next_fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    Put(PathOf("in.rip"), "x");
    dos::TextFile out;
    dos::Assign(out, PathOf("out.app"));
    const int rewrite_code = ExitCodeOf([&] { dos::Rewrite(out); });
    dos::TextFile in;
    dos::Assign(in, PathOf("in.rip"));
    const int reset_code = ExitCodeOf([&] { dos::Reset(in); });
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(rewrite_code, 4);
    EXPECT_EQ(reset_code, 4);
}

TEST_F(TextFileTest, AShortWriteIsAFullDisk)
{
    // A file size limit of 100 bytes makes the write of the 128-byte buffer come back short.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    dos::TextFile file;
    dos::Assign(file, PathOf("short.app"));
    dos::Rewrite(file);
    rlimit lowered = saved;
    lowered.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    const int code = ExitCodeOf([&] { dos::Write(file, std::string(128, 's')); });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(Contents(PathOf("short.app")), std::string(100, 's'));
}

TEST_F(TextFileTest, FullDiskShowsWhenTheBufferIsWrittenOut)
{
    ASSERT_EQ(symlink("/dev/full", PathOf("full.app").c_str()), 0);
    {
        dos::TextFile file;
        dos::Assign(file, PathOf("FULL.APP"));
        dos::Rewrite(file); // opening succeeds
        dos::Write(file, std::string(127, 'x'));
        EXPECT_EQ(ExitCodeOf([&] { dos::Write(file, 'y'); }), 101);
    }
    {
        dos::TextFile file;
        dos::Assign(file, PathOf("full.app"));
        dos::Rewrite(file);
        dos::Writeln(file, "short");
        EXPECT_EQ(ExitCodeOf([&] { dos::Close(file); }), 101);
    }
    EXPECT_EQ(ScreenRow(2).substr(0, 21), "Runtime error 101 at ");
}

TEST_F(TextFileTest, ReadGivesEveryByteAnd26PastTheEnd)
{
    Put(PathOf("pic.rip"),
        std::string("a\r\n\x1a"
                    "b",
                    5));
    dos::TextFile file;
    dos::Assign(file, PathOf("PIC.RIP"));
    dos::Reset(file);
    EXPECT_FALSE(dos::Eof(file));
    EXPECT_EQ(dos::Read(file), 'a');
    EXPECT_EQ(dos::Read(file), '\r');
    EXPECT_FALSE(dos::Eof(file));
    EXPECT_EQ(dos::Read(file), '\n');
    EXPECT_TRUE(dos::Eof(file)); // in front of the 26
    EXPECT_EQ(dos::Read(file), 26);
    EXPECT_FALSE(dos::Eof(file));
    EXPECT_EQ(dos::Read(file), 'b');
    EXPECT_TRUE(dos::Eof(file));
    EXPECT_EQ(dos::Read(file), 26);
    EXPECT_EQ(dos::Read(file), 26); // and it stays at the end
    EXPECT_TRUE(dos::Eof(file));
    dos::Close(file);
}

TEST_F(TextFileTest, EofAtA26AsTheLastByteAndOnAnEmptyFile)
{
    Put(PathOf("end.rip"), std::string("!|\x1a", 3));
    Put(PathOf("empty.rip"), "");
    dos::TextFile file;
    dos::Assign(file, PathOf("end.rip"));
    dos::Reset(file);
    dos::Read(file);
    dos::Read(file);
    EXPECT_TRUE(dos::Eof(file));
    EXPECT_EQ(dos::Read(file), 26);
    EXPECT_TRUE(dos::Eof(file));
    dos::Close(file);

    dos::Assign(file, PathOf("empty.rip"));
    dos::Reset(file);
    EXPECT_TRUE(dos::Eof(file));
    EXPECT_EQ(dos::Read(file), 26);
    dos::Close(file);
}

TEST_F(TextFileTest, ReadsAcrossBufferRefillsOfTheSetSize)
{
    std::string bytes;
    for (int i = 0; i < 10000; ++i) {
        bytes += static_cast<char>('A' + i % 26);
    }
    Put(PathOf("long.rip"), bytes);
    for (int size : {1, 4095, 128, 20000}) {
        SCOPED_TRACE(size);
        dos::TextFile file;
        dos::Assign(file, PathOf("long.rip"));
        dos::SetTextBuf(file, size);
        dos::Reset(file);
        std::string read;
        while (!dos::Eof(file)) {
            read += static_cast<char>(dos::Read(file));
        }
        EXPECT_EQ(read, bytes);
        dos::Close(file);
    }
}

TEST_F(TextFileTest, ResetRefusesWhatIsNotAnOrdinaryFile)
{
    std::filesystem::create_directories(dir / "pics.rip");
    ASSERT_EQ(mkfifo(PathOf("pipe.rip").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", PathOf("zero.rip").c_str()), 0);
    const struct {
        std::string name;
        int error;
    } cases[] = {
            {     "missing.rip", 2},
            {"nodir/castle.rip", 3},
            {        "pics.rip", 5},
            {        "pipe.rip", 5}, // must not wait for a writer
            {        "zero.rip", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dos::TextFile file;
        dos::Assign(file, dir.string() + "/" + c.name);
        EXPECT_EQ(ExitCodeOf([&] { dos::Reset(file); }), c.error);
    }
}

TEST_F(TextFileTest, ReadOnlyFileOpensForReading)
{
    Put(PathOf("locked.rip"), "z");
    ASSERT_EQ(chmod(PathOf("locked.rip").c_str(), 0444), 0);
    dos::TextFile file;
    dos::Assign(file, PathOf("locked.rip"));
    dos::Reset(file);
    EXPECT_EQ(dos::Read(file), 'z');
    dos::Close(file);
}

TEST_F(TextFileTest, OperationsOnFilesInTheWrongStateAreRunTimeErrors)
{
    Put(PathOf("in.rip"), "x");
    dos::TextFile file;
    EXPECT_EQ(ExitCodeOf([&] { dos::Rewrite(file); }), 102);
    dos::Assign(file, PathOf("in.rip"));
    EXPECT_EQ(ExitCodeOf([&] { dos::Read(file); }), 103);
    EXPECT_EQ(ExitCodeOf([&] { dos::Close(file); }), 103);
    dos::Reset(file);
    EXPECT_EQ(ExitCodeOf([&] { dos::Write(file, "no"); }), 105);
    dos::Close(file);
    dos::Assign(file, PathOf("out.app"));
    dos::Rewrite(file);
    EXPECT_EQ(ExitCodeOf([&] { dos::Read(file); }), 104);
    EXPECT_EQ(ExitCodeOf([&] { dos::Eof(file); }), 104);
    dos::Close(file);
    EXPECT_EQ(dos::IOResult(), 0);
}

TEST_F(TextFileTest, ResetRunTimeDropsOpenFilesWithoutWritingThem)
{
    dos::TextFile file;
    dos::Assign(file, PathOf("dropped.app"));
    dos::Rewrite(file);
    dos::Write(file, "buffered");
    dos::ResetRunTime();
    EXPECT_EQ(Contents(PathOf("dropped.app")), "");
    EXPECT_EQ(ExitCodeOf([&] { dos::Close(file); }), 103);
}

} // namespace

namespace {

// No fixture: the run time must not have been touched before the file below is made.
TEST(TextFileAtExit, FileInStaticStorageMayStillBeOpenWhenTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dos_test_static_" + std::to_string(getpid())))
                                     .string();
    EXPECT_EXIT(
            {
                static dos::TextFile file;
                dos::Assign(file, path);
                dos::Rewrite(file);
                dos::Write(file, "never written out");
                // The child of a death test has a process id of its own, so the parent below
                // cannot name its file; it is removed here, still open, as Linux allows.
                std::filesystem::remove(path);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            "");
    std::filesystem::remove(path);
}

} // namespace
