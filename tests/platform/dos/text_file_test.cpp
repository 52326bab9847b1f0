/*
 * Checks text files from opening to closing: when buffered bytes reach the disk, what reading
 * gives at the end, and which run-time error each failure raises. A file is bound to a name with
 * Assign or AssignLinuxPath, optionally given a buffer size, opened with Rewrite or Reset, and
 * closed with Close. Bytes still in the buffer reach the disk only through Close, so several tests
 * leave a file open on purpose. Others lower process limits or use special files to make the
 * system calls fail.
 */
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
    run_time->Assign(file, PathOf("musician.app"));
    run_time->Rewrite(file);
    EXPECT_EQ(Contents(PathOf("musician.app")), "");
    run_time->Writeln(file);
    run_time->Writeln(file, "- General Questions -");
    // The two lines so far take 2 + 21 + 2 = 25 bytes, so this fills the buffer to 127, one short
    // of its size.
    run_time->Write(file, std::string(127 - 25, 'a'));
    EXPECT_EQ(Contents(PathOf("musician.app")), ""); // 127 bytes buffered
    run_time->Write(file, 'b');                      // the 128th
    const std::string first = "\r\n- General Questions -\r\n" + std::string(102, 'a') + "b";
    EXPECT_EQ(Contents(PathOf("musician.app")), first);
    // Write leaves line ends as they are given, and these few bytes wait in the emptied buffer
    // until Close.
    run_time->Write(file, "tail\r\nwith CR LF as given\n");
    EXPECT_EQ(Contents(PathOf("musician.app")), first);
    run_time->Close(file);
    EXPECT_EQ(Contents(PathOf("musician.app")), first + "tail\r\nwith CR LF as given\n");
}

TEST_F(TextFileTest, SetTextBufChangesWhenTheBufferIsWrittenOut)
{
    dos::TextFile file;
    run_time->Assign(file, PathOf("small.txt"));
    run_time->SetTextBuf(file, 4);
    run_time->Rewrite(file);
    run_time->Write(file, "abc");
    EXPECT_EQ(Contents(PathOf("small.txt")), "");
    // "d" fills the first four bytes and "efgh" the next four, so both buffers are written out
    // before Close.
    run_time->Write(file, "defgh");
    EXPECT_EQ(Contents(PathOf("small.txt")), "abcdefgh");
    run_time->Close(file);
}

TEST_F(TextFileTest, UnclosedFileKeepsOnlyWhatWasWrittenOut)
{
    {
        dos::TextFile file;
        run_time->Assign(file, PathOf("left.app"));
        run_time->Rewrite(file);
        // The first 128 bytes go to disk as the buffer fills. The last two are lost when the file
        // goes out of scope without Close.
        run_time->Write(file, std::string(130, 'x'));
    }
    EXPECT_EQ(Contents(PathOf("left.app")), std::string(128, 'x'));
}

TEST_F(TextFileTest, RewriteEmptiesTheFileOfThatNameInAnyCase)
{
    // Rewrite has to find this file by its other spelling and empty it, not make a second one
    // beside it.
    Put(PathOf("ANSI.APP"), "old contents");
    dos::TextFile file;
    run_time->Assign(file, PathOf("ansi.app"));
    run_time->Rewrite(file);
    run_time->Writeln(file, "new");
    run_time->Close(file);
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
        // Homes the cursor, so that the error line of each case is on row 1.
        console.ClrScr();
        dos::TextFile file;
        run_time->Assign(file, dir.string() + "/" + c.name);
        EXPECT_EQ(ExitCodeOf([&] { run_time->Rewrite(file); }), c.error);
        char expected[32] = {};
        std::snprintf(expected, sizeof expected, "Runtime error %03d at ", c.error);
        // The text up to "at " is 21 characters long. The code location after it is left out of
        // the comparison.
        EXPECT_EQ(ScreenRow(1).substr(0, 21), expected);
    }
    // A refused Rewrite must not have emptied the file.
    EXPECT_EQ(Contents(PathOf("ansi.app")), "keep");
}

TEST_F(TextFileTest, ALinuxPathIsOpenedAsItIs)
{
    // "\" is a character of the name and the case must match, where a DOS name would find
    // first/second.rip and PIC.RIP.
    std::filesystem::create_directories(dir / "first");
    // The two files differ in their first byte, so one Read tells which of them was opened.
    Put(PathOf("first/second.rip"), "dos");
    Put(PathOf("first\\second.rip"), "linux");
    Put(PathOf("pic.rip"), "lower");
    dos::TextFile file;
    run_time->AssignLinuxPath(file, PathOf("first\\second.rip"));
    run_time->Reset(file);
    EXPECT_EQ(run_time->Read(file), 'l');
    run_time->Close(file);
    run_time->Assign(file, PathOf("first\\second.rip"));
    run_time->Reset(file);
    EXPECT_EQ(run_time->Read(file), 'd');
    run_time->Close(file);
    run_time->AssignLinuxPath(file, PathOf("PIC.RIP"));
    // Only pic.rip exists, and without the DOS lookup the other case is a missing file, error 2.
    EXPECT_EQ(ExitCodeOf([&] { run_time->Reset(file); }), 2);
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
    // dup returns the lowest free handle, which is the one the next open would get.
    const int next_fd = dup(0);
    ASSERT_GE(next_fd, 0);
    ::close(next_fd);
    rlimit lowered = saved;
    // The limit is one more than the highest handle allowed, so next_fd itself is now out of
    // reach. Only the soft limit is lowered, so it can be raised again afterwards.
    lowered.rlim_cur = static_cast<rlim_t>(next_fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    Put(PathOf("in.rip"), "x");
    dos::TextFile out;
    run_time->Assign(out, PathOf("out.app"));
    // The code is kept and compared only once the limit is back, so that a mismatch is reported
    // with handles available again.
    const int rewrite_code = ExitCodeOf([&] { run_time->Rewrite(out); });
    dos::TextFile in;
    run_time->Assign(in, PathOf("in.rip"));
    const int reset_code = ExitCodeOf([&] { run_time->Reset(in); });
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(rewrite_code, 4);
    EXPECT_EQ(reset_code, 4);
}

TEST_F(TextFileTest, AShortWriteIsAFullDisk)
{
    // A file size limit of 100 bytes makes the write of the 128-byte buffer come back short.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. When it is ignored, going over the limit
    // only makes the write come back short or fail.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    dos::TextFile file;
    run_time->Assign(file, PathOf("short.app"));
    run_time->Rewrite(file);
    rlimit lowered = saved;
    lowered.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    // Exactly one full buffer, so this call writes it out: 100 bytes fit and 28 do not, which is
    // error 101.
    const int code = ExitCodeOf([&] { run_time->Write(file, std::string(128, 's')); });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(Contents(PathOf("short.app")), std::string(100, 's'));
}

TEST_F(TextFileTest, FullDiskShowsWhenTheBufferIsWrittenOut)
{
    // /dev/full can be opened, but each write to it fails as if the disk were full.
    ASSERT_EQ(symlink("/dev/full", PathOf("full.app").c_str()), 0);
    {
        dos::TextFile file;
        run_time->Assign(file, PathOf("FULL.APP"));
        run_time->Rewrite(file); // opening succeeds
        // These bytes only go into the buffer, so the error waits for the 128th byte.
        run_time->Write(file, std::string(127, 'x'));
        EXPECT_EQ(ExitCodeOf([&] { run_time->Write(file, 'y'); }), 101);
    }
    {
        dos::TextFile file;
        run_time->Assign(file, PathOf("full.app"));
        run_time->Rewrite(file);
        // Seven bytes with the line end, far less than a buffer, so Close is the first to write
        // and to fail.
        run_time->Writeln(file, "short");
        EXPECT_EQ(ExitCodeOf([&] { run_time->Close(file); }), 101);
    }
    // The first message ended with a line end, so the second one is on row 2.
    EXPECT_EQ(ScreenRow(2).substr(0, 21), "Runtime error 101 at ");
}

TEST_F(TextFileTest, ReadGivesEveryByteAnd26PastTheEnd)
{
    // The literal is split because "\x1ab" would be read as a single escape, and the length is
    // given to match the five bytes.
    Put(PathOf("pic.rip"),
        std::string("a\r\n\x1a"
                    "b",
                    5));
    dos::TextFile file;
    run_time->Assign(file, PathOf("PIC.RIP"));
    run_time->Reset(file);
    EXPECT_FALSE(run_time->Eof(file));
    EXPECT_EQ(run_time->Read(file), 'a');
    EXPECT_EQ(run_time->Read(file), '\r');
    EXPECT_FALSE(run_time->Eof(file));
    EXPECT_EQ(run_time->Read(file), '\n');
    EXPECT_TRUE(run_time->Eof(file)); // in front of the 26
    EXPECT_EQ(run_time->Read(file), 26);
    // Eof looks at the next byte without taking it. It is true in front of a 26, yet Read can go
    // past that byte and find more.
    EXPECT_FALSE(run_time->Eof(file));
    EXPECT_EQ(run_time->Read(file), 'b');
    EXPECT_TRUE(run_time->Eof(file));
    EXPECT_EQ(run_time->Read(file), 26);
    EXPECT_EQ(run_time->Read(file), 26); // and it stays at the end
    EXPECT_TRUE(run_time->Eof(file));
    run_time->Close(file);
}

TEST_F(TextFileTest, EofAtA26AsTheLastByteAndOnAnEmptyFile)
{
    // The 26 is the third and last byte. Eof is true in front of it and also after it, where the
    // file really ends.
    Put(PathOf("end.rip"), std::string("!|\x1a", 3));
    Put(PathOf("empty.rip"), "");
    dos::TextFile file;
    run_time->Assign(file, PathOf("end.rip"));
    run_time->Reset(file);
    run_time->Read(file);
    run_time->Read(file);
    EXPECT_TRUE(run_time->Eof(file));
    EXPECT_EQ(run_time->Read(file), 26);
    EXPECT_TRUE(run_time->Eof(file));
    run_time->Close(file);

    // After Close the same variable can be assigned to another file.
    run_time->Assign(file, PathOf("empty.rip"));
    run_time->Reset(file);
    EXPECT_TRUE(run_time->Eof(file));
    EXPECT_EQ(run_time->Read(file), 26);
    run_time->Close(file);
}

TEST_F(TextFileTest, ReadsAcrossBufferRefillsOfTheSetSize)
{
    std::string bytes;
    for (int i = 0; i < 10000; ++i) {
        // The pattern repeats every 26 bytes and none of the buffer sizes is a multiple of 26, so
        // a buffer lost or read twice would shift the letters.
        bytes += static_cast<char>('A' + i % 26);
    }
    Put(PathOf("long.rip"), bytes);
    // One byte refills on each read, 4095 and 128 do not divide the 10000 bytes evenly, and 20000
    // holds the whole file at once.
    for (int size : {1, 4095, 128, 20000}) {
        SCOPED_TRACE(size);
        dos::TextFile file;
        run_time->Assign(file, PathOf("long.rip"));
        run_time->SetTextBuf(file, size);
        run_time->Reset(file);
        std::string read;
        while (!run_time->Eof(file)) {
            read += static_cast<char>(run_time->Read(file));
        }
        EXPECT_EQ(read, bytes);
        run_time->Close(file);
    }
}

TEST_F(TextFileTest, ResetRefusesWhatIsNotAnOrdinaryFile)
{
    std::filesystem::create_directories(dir / "pics.rip");
    ASSERT_EQ(mkfifo(PathOf("pipe.rip").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", PathOf("zero.rip").c_str()), 0);
    // A missing file is error 2 but a missing directory is 3. Whatever exists without being an
    // ordinary file is 5, also when a link leads to it.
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
        run_time->Assign(file, dir.string() + "/" + c.name);
        EXPECT_EQ(ExitCodeOf([&] { run_time->Reset(file); }), c.error);
    }
}

TEST_F(TextFileTest, ReadOnlyFileOpensForReading)
{
    Put(PathOf("locked.rip"), "z");
    // Reset must ask only for read access, since a file without write permission has to open.
    ASSERT_EQ(chmod(PathOf("locked.rip").c_str(), 0444), 0);
    dos::TextFile file;
    run_time->Assign(file, PathOf("locked.rip"));
    run_time->Reset(file);
    EXPECT_EQ(run_time->Read(file), 'z');
    run_time->Close(file);
}

TEST_F(TextFileTest, OperationsOnFilesInTheWrongStateAreRunTimeErrors)
{
    Put(PathOf("in.rip"), "x");
    dos::TextFile file;
    // The file has no name yet, which is error 102. Once it is assigned but not open, the error is
    // 103.
    EXPECT_EQ(ExitCodeOf([&] { run_time->Rewrite(file); }), 102);
    run_time->Assign(file, PathOf("in.rip"));
    EXPECT_EQ(ExitCodeOf([&] { run_time->Read(file); }), 103);
    EXPECT_EQ(ExitCodeOf([&] { run_time->Close(file); }), 103);
    // The failed calls leave the variable usable, so it can still be opened.
    run_time->Reset(file);
    // Using an open file in the wrong direction has two numbers: 105 for writing to one opened
    // with Reset, 104 for reading from one opened with Rewrite.
    EXPECT_EQ(ExitCodeOf([&] { run_time->Write(file, "no"); }), 105);
    run_time->Close(file);
    run_time->Assign(file, PathOf("out.app"));
    run_time->Rewrite(file);
    EXPECT_EQ(ExitCodeOf([&] { run_time->Read(file); }), 104);
    EXPECT_EQ(ExitCodeOf([&] { run_time->Eof(file); }), 104);
    run_time->Close(file);
    // The errors above ended the program through ProgramExit and leave no code behind for
    // IOResult.
    EXPECT_EQ(run_time->IOResult(), 0);
}

TEST_F(TextFileTest, EndingTheRunTimeDropsOpenFilesWithoutWritingThem)
{
    dos::TextFile file;
    run_time->Assign(file, PathOf("dropped.app"));
    run_time->Rewrite(file);
    run_time->Write(file, "buffered");
    // The old run time ends while the variable lives on. It has to let go of the file, so that the
    // later Close finds it not open and gives 103.
    NewRunTime();
    EXPECT_EQ(Contents(PathOf("dropped.app")), "");
    EXPECT_EQ(ExitCodeOf([&] { run_time->Close(file); }), 103);
}

} // namespace

namespace {

// Leaves a file open at exit, with a line in its buffer.
[[noreturn]] void
ExitWithFileOpen(dos::RunTime& run_time, dos::TextFile& file, const std::string& path)
{
    run_time.Assign(file, path);
    run_time.Rewrite(file);
    // Shorter than the 128-byte buffer, so the text is still unwritten at exit.
    run_time.Write(file, "never written out");
    // The child of a death test has a process id of its own, so the parent cannot name its
    // file; it is removed here, still open, as Linux allows.
    std::filesystem::remove(path);
    // std::exit destroys the objects in static storage, which is the step under test.
    std::exit(0);
}

// No fixture: a file in static storage, opened through a run time in static storage, is still
// open when the process ends; either may be destroyed first.
TEST(TextFileAtExit, FileInStaticStorageMayStillBeOpenWhenTheProcessEnds)
{
    // In this style the child process runs the test program anew, so the statics of the two death
    // tests do not mix.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dos_test_static_" + std::to_string(getpid())))
                                     .string();
    // Statics are destroyed in reverse order of construction, so the machine and the console
    // outlive the run time and the file made after them.
    static pc::Machine machine;
    static console::Console console(machine);
    // A crash while the statics are destroyed would end the child by a signal, not with exit code
    // 0.
    EXPECT_EXIT(
            {
                static dos::TextFile file; // destroyed after the run time
                static dos::RunTime run_time(machine, console);
                ExitWithFileOpen(run_time, file, path);
            },
            ::testing::ExitedWithCode(0),
            "");
    EXPECT_EXIT(
            {
                static dos::RunTime run_time(machine, console);
                static dos::TextFile file; // destroyed before the run time
                ExitWithFileOpen(run_time, file, path);
            },
            ::testing::ExitedWithCode(0),
            "");
    std::filesystem::remove(path);
}

} // namespace
