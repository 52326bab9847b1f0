// joinform as a person meets it: the built program in a pseudo-terminal, typed at through the
// master side while everything it draws is read back into a model terminal.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include "vt_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

// Compares the four flag words and all control characters one by one; speeds and the line
// discipline are left out.
bool SameModes(const termios& a, const termios& b)
{
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
        a.c_lflag != b.c_lflag) {
        return false;
    }
    for (int i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i]) {
            return false;
        }
    }
    return true;
}

// joinform running on its own pseudo-terminal in a fresh directory, by default told that the
// terminal shows 24-bit colour and UTF-8; environment holds NAME=value settings on top.
class JoinformInPty {
public:
    // Each step that fails returns early and leaves m_child at -1, which Started reports as false.
    // A failed fork gives the same value, so the tests skip in these cases instead of failing.
    JoinformInPty(int columns,
                  int rows,
                  const std::vector<std::string>& environment = {},
                  VtEncoding encoding = VtEncoding::Utf8)
        : m_vt(columns, rows, encoding)
    {
        // mkdtemp writes the directory's name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/joinform-e2e-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        m_directory = pattern;
        // The size is set as the terminal is created, so the program finds it right from its first
        // look.
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (openpty(&m_master, &m_slave, nullptr, nullptr, &size) != 0) {
            // Both are put back to -1 so that the destructor closes neither.
            m_master = m_slave = -1;
            return;
        }
        // Taken before the fork, while joinform cannot have changed anything yet; ModesRestored
        // compares against it.
        tcgetattr(m_slave, &m_modes_before);
        m_child = fork();
        if (m_child == 0) {
            // The child must not keep a master descriptor: HangUp closes the parent's, and the
            // terminal hangs up only when the last one is gone.
            close(m_master);
            // Starts a new session with the slave as its controlling terminal and as standard
            // input, output and error. Without a controlling terminal, closing the master would
            // send the program no SIGHUP.
            login_tty(m_slave);
            if (chdir(m_directory.c_str()) != 0) {
                // 120 and 121 tell a failed chdir or exec apart from joinform's own exit codes.
                // _exit is used so that the child does not run the test process's exit handlers or
                // flush its copied buffers.
                _exit(120);
            }
            setenv("JOINFORM_COLORS", "24bit", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            // These come after the two defaults, so a setting such as LC_ALL=C replaces the one
            // above.
            for (const std::string& setting : environment) {
                // putenv keeps the pointer instead of copying the text. That holds here because
                // the strings stay alive in the child until execl replaces it.
                putenv(const_cast<char*>(setting.c_str()));
            }
            execl(JOINFORM_BINARY, JOINFORM_BINARY, static_cast<char*>(nullptr));
            _exit(121);
        }
    }
    ~JoinformInPty()
    {
        // A child already waited for must not be signalled, since its process number may have been
        // given to another process.
        if (m_child > 0 && !m_exited) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        if (m_master >= 0) {
            close(m_master);
        }
        if (m_slave >= 0) {
            close(m_slave);
        }
        if (!m_directory.empty()) {
            // The overload with an error code does not throw for a file system error, which would
            // end the test program if it left a destructor.
            std::error_code ignored;
            std::filesystem::remove_all(m_directory, ignored);
        }
    }
    JoinformInPty(const JoinformInPty&) = delete;
    JoinformInPty& operator=(const JoinformInPty&) = delete;

    bool Started() const { return m_child > 0; }
    pid_t Pid() const { return m_child; }
    const VtScreen& Screen() const { return m_vt; }
    const std::string& Output() const { return m_output; }
    const std::string& Directory() const { return m_directory; }

    void Type(const std::string& bytes)
    {
        std::size_t done = 0;
        // write may take only part of the bytes, so the loop goes on from where it stopped.
        while (done < bytes.size()) {
            ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (errno != EINTR && errno != EAGAIN) {
                return;
            }
            // Output is read between writes, so the program does not stay blocked on a full
            // terminal while it should be taking keys.
            Pump(0);
        }
    }

    // Reads whatever the program wrote within timeout_ms into the model terminal.
    void Pump(int timeout_ms)
    {
        // One call does at most one read and returns as soon as some bytes are there, without
        // waiting out timeout_ms. After HangUp the descriptor is -1, which poll ignores, so the
        // call only waits.
        pollfd fd{m_master, POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) <= 0) {
            return;
        }
        char buffer[65536];
        ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got > 0) {
            // The raw bytes are kept beside the model screen for tests that look for a message
            // wherever it was written.
            m_output.append(buffer, static_cast<std::size_t>(got));
            m_vt.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
    }

    // Keeps reading until the screen satisfies done or the time is up.
    bool WaitFor(const std::function<bool(const VtScreen&)>& done, int timeout_ms = 20000)
    {
        auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end) {
            if (done(m_vt)) {
                return true;
            }
            Pump(20);
        }
        // A last look, so that a screen completed by the final Pump still counts.
        return done(m_vt);
    }

    // Waits for ASCII text at a 1-based column and row.
    bool WaitForText(int column, int row, const std::string& text, int timeout_ms = 20000)
    {
        return WaitFor(
                [&](const VtScreen& vt) {
                    // Text counts from 0, so column 24, row 10 is read at 23, 9.
                    return vt.Text(column - 1, row - 1, static_cast<int>(text.size())) == text;
                },
                timeout_ms);
    }

    // Waits for the program to end, reading its output all the while; the exit status or -1.
    int WaitForExit(int timeout_ms = 20000)
    {
        auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end) {
            int status = 0;
            // WNOHANG keeps the loop turning. A blocking wait could last for ever, with the
            // program waiting for its output to be read.
            pid_t done = waitpid(m_child, &status, WNOHANG);
            if (done == m_child) {
                m_exited = true;
                // The last bytes may still be in the terminal when the program has ended, so up to
                // ten more reads bring the model up to date.
                for (int i = 0; i < 10; ++i) {
                    Pump(10);
                }
                // This is the raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS.
                // The -1 of a timeout does not count as exited, so the callers' WIFEXITED test
                // fails on it.
                return status;
            }
            Pump(20);
        }
        return -1;
    }

    // Closes the terminal's master side, as when its window is closed.
    void HangUp()
    {
        close(m_master);
        // Keeps the destructor from closing the same number a second time.
        m_master = -1;
    }
    // Waits for the program to end without reading what it writes; the exit status or -1.
    int WaitForExitUnread(int timeout_ms)
    {
        auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(m_child, &status, WNOHANG) == m_child) {
                m_exited = true;
                return status;
            }
            // Sleeps where WaitForExit pumps: a single read would make room in the terminal and
            // could free a blocked program, which is the case these tests need to keep.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    // The modes belong to the terminal and not to a process, so they can be read through the
    // parent's own slave descriptor after the program has ended.
    bool ModesRestored() const
    {
        termios after{};
        tcgetattr(m_slave, &after);
        return SameModes(m_modes_before, after);
    }

    // The top left 80 x 25 characters, one line for each row, to show with a failed expectation.
    std::string Dump() const
    {
        std::string text;
        for (int row = 0; row < 25; ++row) {
            text += m_vt.Text(0, row, 80) + "\n";
        }
        return text;
    }

private:
    VtScreen m_vt;
    std::string m_directory;
    int m_master = -1;
    int m_slave = -1;
    pid_t m_child = -1;
    bool m_exited = false;
    termios m_modes_before{};
    std::string m_output;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which has
// to be the test itself.
#define START_OR_SKIP(run)                                                                         \
    if (!(run).Started()) {                                                                        \
        GTEST_SKIP() << "no pseudo-terminal available";                                            \
    }

// Tells whether the program has drawn yet: one glyph other than a blank is enough, and colour
// alone does not count.
bool ScreenHasArt(const VtScreen& vt)
{
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            if (vt.At(column, row).glyph != U' ') {
                return true;
            }
        }
    }
    return false;
}

// A file that cannot be opened gives an empty string, so a comparison with the expected bytes
// fails and shows the difference.
std::string ReadFile(const std::string& path)
{
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return bytes;
    }
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return bytes;
}

// One prompt of the form with its answer in two encodings, which differ only for characters
// outside ASCII.
struct Question {
    std::string text;
    std::string typed;  // as typed on the terminal, UTF-8
    std::string stored; // as the file holds it, code page 437
};

// Goes through the whole form as an applicant would, then compares courier.app byte for byte and
// looks at the state in which the terminal was left. Each step waits for its own text on the
// screen before it types.
TEST(JoinformInTerminal, CourierApplicationFromTitleToClosingScreen)
{
    // Larger than the 80 x 25 the program asks for. The menu line is still found at column 24, row
    // 10, as in the 80 x 25 test of code page 437.
    JoinformInPty run(100, 30);
    START_OR_SKIP(run);

    ASSERT_TRUE(run.WaitFor(ScreenHasArt)) << "the title never showed";
    run.Type("x");

    ASSERT_TRUE(run.WaitForText(24, 10, "I wanna be ")) << run.Dump();
    // ESC [ B is the Down key. In the code page 437 test one Down lights the marker on row 12;
    // here four bring it to row 18.
    for (int i = 0; i < 4; ++i) {
        run.Type("\x1b[B");
    }
    // The marker on the courier line (row 18) turns light red at full brightness.
    ASSERT_TRUE(run.WaitFor([](const VtScreen& vt) {
        const VtCell& marker = vt.At(18, 17);
        return marker.glyph == U'■' && marker.foreground_rgb == 0xFF5555;
    })) << run.Dump();
    run.Type("\r");

    // The second answer tests the conversion: é is typed as the bytes C3 A9 and stored as 82, í is
    // typed as C3 AD and stored as A1. The fourth answer is empty and must still leave its blank
    // line in the file.
    const std::vector<Question> questions = {
            {                           "What is your handle?","Zed",                  "Zed"                                                               },
            {                        "What is your real name?", "Jos\xc3\xa9 Mart\xc3\xadnez",  "Jos\x82 Mart\xa1nez"},
            {                              "What is your age?",                          "17",                   "17"},
            {"What is the best time to get in touch with you?",                            "",                     ""},
            {           "How many years have you been BBSing?",                        "four",                 "four"},
            { "If a sysop, list name and number of you board.",                        "none",                 "none"},
            { "Do you belong to any other groups? Which ones?",                          "no",                   "no"},
            {                     "What is your voice number?",                    "555-0199",             "555-0199"},
            {           "Enter your city, state, and country.",
             "Springfield, IL, USA", "Springfield, IL, USA"                                                          },
            {            "Enter your computer make and speed.",               "486DX2 66 MHz",        "486DX2 66 MHz"},
            {               "Enter your modem make and speed.",                    "USR 14.4",             "USR 14.4"},
            {     "Are you willing to call LD and pay for it?",                         "yes",                  "yes"},
            {     "Will you call assigned boards once a week?",                       "twice",                "twice"},
    };
    for (const Question& q : questions) {
        // The questions appear one after another at the same place, so waiting for each text keeps
        // an answer from going to the wrong question.
        ASSERT_TRUE(run.WaitForText(16, 19, q.text)) << "waiting for \"" << q.text << "\"\n"
                                                     << run.Dump();
        run.Type(q.typed + "\r");
    }

    ASSERT_TRUE(run.WaitForText(16, 21, "Press [enter]...")) << run.Dump();
    run.Type("\r");
    run.Type("Hello from the pty\r");
    run.Type("second line\r");
    // The empty line ends the comments after two of the five rows.
    run.Type("\r");

    ASSERT_TRUE(run.WaitFor([](const VtScreen& vt) {
        // "Filename: " is 10 characters long and starts at column 2, so the file name itself
        // starts at column 12. That cell has to be light red and blinking, while the label at
        // column 2 does not blink.
        return vt.Text(2, 2, 21) == "Filename: COURIER.APP" &&
               vt.At(12, 2).foreground_rgb == 0xFF5555;
    })) << run.Dump();
    EXPECT_TRUE(run.Screen().At(12, 2).blink);
    EXPECT_FALSE(run.Screen().At(2, 2).blink);
    run.Type(" ");

    int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(run.ModesRestored());

    std::string expected = "\r\n- General Questions -\r\n\r\n";
    for (std::size_t i = 0; i < questions.size(); ++i) {
        // Index 11 is the twelfth question, so the second heading stands after eleven general
        // questions and before the last two.
        if (i == 11) {
            expected += "- Couriering Questions -\r\n\r\n";
        }
        expected += questions[i].text + "\r\n" + questions[i].stored + "\r\n\r\n";
    }
    expected += "\r\n- Further Comments -\r\n\r\n";
    // Comment rows are stored at a fixed width of 48: "Hello from the pty" has 18 characters and
    // gets 30 blanks. The text must not be longer than 48, because the subtraction is unsigned.
    auto row = [](const std::string& text) {
        return text + std::string(48 - text.size(), ' ') + "\r\n";
    };
    // All five rows are in the file, the unused ones as 48 blanks each.
    expected += row("Hello from the pty") + row("second line") + row("") + row("") + row("");
    std::string written = ReadFile(run.Directory() + "/courier.app");
    EXPECT_EQ(written, expected);
    int lines = 0;
    for (char c : written) {
        lines += c == '\n';
    }
    // 3 lines for the first heading, 13 questions of 3 lines each, 2 for the second heading, 3 for
    // the third and 5 comment rows: 3 + 39 + 2 + 3 + 5 = 52.
    EXPECT_EQ(lines, 52);

    // The mode reset at the end leaves a cleared screen, and the prompt follows at its top.
    const VtScreen& vt = run.Screen();
    EXPECT_FALSE(ScreenHasArt(vt)) << run.Dump();
    EXPECT_TRUE(vt.CursorVisible());
    EXPECT_EQ(vt.CursorRow(), 0);
    EXPECT_EQ(vt.CursorColumn(), 0);
    EXPECT_TRUE(vt.WrapEnabled());
    EXPECT_TRUE(vt.ColorsDefault());
    EXPECT_EQ(vt.Scrolls(), 0);
}

TEST(JoinformInTerminal, SigtermAtTheTitleGivesTheTerminalBack)
{
    JoinformInPty run(80, 25);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitFor(ScreenHasArt)) << "the title never showed";
    kill(run.Pid(), SIGTERM);
    int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    // The program ends by a normal exit with 128 + 15 = 143 and is not killed by the signal, which
    // gives it the chance to restore the modes.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_TRUE(run.ModesRestored());
    const VtScreen& vt = run.Screen();
    EXPECT_TRUE(ScreenHasArt(vt)) << "the title stays on the screen";
    EXPECT_TRUE(vt.CursorVisible());
    EXPECT_TRUE(vt.WrapEnabled());
    EXPECT_TRUE(vt.ColorsDefault());
    EXPECT_FALSE(std::filesystem::exists(run.Directory() + "/courier.app"));
}

// Ctrl-C is typed as byte 3 and ends the program with 255, not with the 130 that a shell reports
// for a process killed by SIGINT. "^C" is left at the top left and the cursor on the row below.
TEST(JoinformInTerminal, CtrlCAtTheTitleEndsWith255)
{
    JoinformInPty run(80, 25);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitFor(ScreenHasArt)) << "the title never showed";
    run.Type("\x03");
    int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_TRUE(run.ModesRestored());
    const VtScreen& vt = run.Screen();
    EXPECT_EQ(vt.Text(0, 0, 2), "^C");
    EXPECT_EQ(vt.CursorRow(), 1);
    EXPECT_EQ(vt.CursorColumn(), 0);
    EXPECT_TRUE(vt.CursorVisible());
}

// A BBS caller on telnet: a code page 437 terminal with the 16 ANSI colours.
TEST(JoinformInTerminal, CodePage437TerminalInSixteenColours)
{
    // The settings replace the defaults of JoinformInPty, and the model terminal takes each byte
    // as a character instead of decoding UTF-8.
    JoinformInPty run(80, 25, {"LC_ALL=C", "JOINFORM_COLORS=16"}, VtEncoding::Bytes);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitFor(ScreenHasArt)) << "the title never showed";
    run.Type("x");
    ASSERT_TRUE(run.WaitForText(24, 10, "I wanna be ")) << run.Dump();
    run.Type("\x1b[B");
    // The marker is the byte 254 itself, light red (bold red) on light grey, on the VGA line.
    ASSERT_TRUE(run.WaitFor([](const VtScreen& vt) {
        const VtCell& marker = vt.At(18, 11);
        // With the 16 colours the cell holds ANSI colour numbers where the 24-bit test finds RGB
        // values: 1 is red and 7 is light grey.
        return marker.glyph == 0xFE && marker.foreground_rgb == 1 && marker.bold &&
               marker.background_rgb == 7;
    })) << run.Dump();
    EXPECT_EQ(run.Screen().At(17, 11).glyph, static_cast<char32_t>('['));
    // Shows that the output keeps to control sequences the model terminal knows.
    EXPECT_EQ(run.Screen().UnknownSequences(), 0);
    run.Type("\x03");
    int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
}

// A terminal that stops reading (a frozen session): the program's output piles up, and a
// signal still ends it at once with the terminal's modes given back.
TEST(JoinformInTerminal, SignalsActWhileTheTerminalDoesNotRead)
{
    for (int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        JoinformInPty run(80, 25);
        START_OR_SKIP(run);
        ASSERT_TRUE(run.WaitFor(ScreenHasArt)) << "the title never showed";
        run.Type("x"); // on to the menu, whose fade-in fills the terminal's buffer unread
        // Nothing is read during this time, so the output has time to fill the terminal.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto sent = Clock::now();
        kill(run.Pid(), signal_number);
        // WaitForExit would read the output and so undo the blocked state under test.
        const int status = run.WaitForExitUnread(5000);
        const auto took = Clock::now() - sent;
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
        // The wait allows five seconds but the program only one, so a slow end is reported as slow
        // and not as a missing exit status.
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_TRUE(run.ModesRestored());
    }
}

TEST(JoinformInTerminal, ClosingTheTerminalEndsWith129)
{
    JoinformInPty run(80, 25);
    START_OR_SKIP(run);
    ASSERT_TRUE(run.WaitFor(ScreenHasArt)) << "the title never showed";
    run.HangUp();
    const int status = run.WaitForExitUnread(5000);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    // 128 + 1, the number of SIGHUP, which the kernel sends when the master side closes.
    EXPECT_EQ(WEXITSTATUS(status), 129);
}

TEST(JoinformInTerminal, TooSmallTerminalGetsAMessage)
{
    // One row short of the smallest size, so the program has to refuse and leave the modes as they
    // were.
    JoinformInPty run(80, 24);
    START_OR_SKIP(run);
    int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(run.Output().find("joinform needs a terminal of at least 80 x 25 characters; this "
                                "one is 80 x 24."),
              std::string::npos)
            << run.Output();
    EXPECT_TRUE(run.ModesRestored());
}

// joinform started by a minimal job-control shell on its own terminal: the shell gives it the
// terminal, reports when it stops and, when told to, gives the terminal back to it and
// continues it, as `fg` does.
class JobControlRun {
public:
    JobControlRun()
        : m_vt(80, 25)
    {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        // Two pipes join the test and the shell: m_events carries the shell's reports to the test,
        // m_commands the order to continue to the shell.
        if (openpty(&m_master, &m_slave, nullptr, nullptr, &size) != 0 || pipe(m_events) != 0 ||
            pipe(m_commands) != 0) {
            return;
        }
        tcgetattr(m_slave, &m_cooked);
        char directory[] = "/tmp/joinform-e2e-XXXXXX";
        if (mkdtemp(directory) == nullptr) {
            return;
        }
        m_directory = directory;
        m_shell = fork();
        if (m_shell == 0) {
            // RunShell does not return, so the child never goes on into the test's own code.
            RunShell();
        }
        // With the parent's copy of the write end closed, NextEvent sees end of file if the shell
        // dies, instead of waiting out its 20 seconds.
        close(m_events[1]);
        close(m_commands[0]);
    }
    ~JobControlRun()
    {
        if (m_shell > 0 && !m_exited) {
            kill(m_shell, SIGKILL);
            // The job is a process of its own, so killing the shell does not end it.
            if (m_job > 0) {
                kill(m_job, SIGKILL);
            }
            waitpid(m_shell, nullptr, 0);
        }
        close(m_master);
        close(m_slave);
        if (!m_directory.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_directory, ignored);
        }
    }
    JobControlRun(const JobControlRun&) = delete;
    JobControlRun& operator=(const JobControlRun&) = delete;

    // To be called once, before the other methods: it takes the shell's first report, which also
    // brings the job's process number.
    bool Started()
    {
        if (m_shell <= 0) {
            return false;
        }
        char event = 0;
        if (!NextEvent(event) || event != 'P') {
            return false;
        }
        return true;
    }
    // Writes once and does not read in between, which is enough for the single keys typed here.
    void Type(const std::string& bytes)
    {
        ssize_t ignored = write(m_master, bytes.data(), bytes.size());
        (void)ignored;
    }
    void Pump(int timeout_ms)
    {
        pollfd fd{m_master, POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) <= 0) {
            return;
        }
        char buffer[65536];
        ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got > 0) {
            m_vt.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
    }
    bool WaitFor(const std::function<bool(const VtScreen&)>& done)
    {
        auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end && !done(m_vt)) {
            Pump(20);
        }
        return done(m_vt);
    }
    // Waits for the shell's next report ('S' stopped, 'X' exited), reading the terminal all
    // the while.
    bool NextEvent(char& event)
    {
        auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            pollfd fd{m_events[0], POLLIN, 0};
            if (poll(&fd, 1, 20) > 0) {
                if (read(m_events[0], &event, 1) != 1) {
                    // End of file: the shell has ended without a further report.
                    return false;
                }
                if (event == 'P') {
                    // The report 'P' is followed by the bytes of the job's pid_t, which the
                    // destructor needs to end the job.
                    ssize_t got = read(m_events[0], &m_job, sizeof m_job);
                    return got == static_cast<ssize_t>(sizeof m_job);
                }
                return true;
            }
            // The screen is read on every turn without a report, so the job is not held up by a
            // full terminal while the test waits for the shell.
            Pump(0);
        }
        return false;
    }
    // The shell waits for one byte and does not look at its value. To be called only after the
    // report 'S', when the shell is about to read it.
    void Foreground()
    {
        char command = 'f';
        ssize_t ignored = write(m_commands[1], &command, 1);
        (void)ignored;
    }
    // Blocks until the shell ends, so it belongs after the report 'X'. It also tells the
    // destructor that there is nothing left to kill.
    int ShellStatus()
    {
        int status = 0;
        waitpid(m_shell, &status, 0);
        m_exited = true;
        return status;
    }
    bool Cooked() const
    {
        termios now{};
        tcgetattr(m_slave, &now);
        return SameModes(now, m_cooked);
    }
    bool Raw() const
    {
        termios now{};
        tcgetattr(m_slave, &now);
        // No echo, no line editing and no interrupt character, so that Ctrl-C reaches the program
        // as a byte and not as a signal.
        return (now.c_lflag & (ECHO | ICANON)) == 0 && now.c_cc[VINTR] == _POSIX_VDISABLE;
    }
    const VtScreen& Screen() const { return m_vt; }

private:
    [[noreturn]] void RunShell()
    {
        close(m_master);
        close(m_events[0]);
        close(m_commands[1]);
        // Only the leader of a session without a terminal can take one as its controlling
        // terminal, so setsid comes before TIOCSCTTY.
        setsid();
        ioctl(m_slave, TIOCSCTTY, 0);
        // The shell calls tcsetpgrp while the job has the foreground. From a background process
        // that raises SIGTTOU, which would stop the shell.
        signal(SIGTTOU, SIG_IGN);
        pid_t job = fork();
        if (job == 0) {
            // Done here and again by the shell below: whichever process runs first, the group
            // exists before it is needed.
            setpgid(0, 0);
            dup2(m_slave, 0);
            dup2(m_slave, 1);
            dup2(m_slave, 2);
            // An ignored signal stays ignored across exec, so the default is put back for
            // joinform.
            signal(SIGTTOU, SIG_DFL);
            setenv("JOINFORM_COLORS", "24bit", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
            if (chdir(m_directory.c_str()) != 0) {
                _exit(120);
            }
            execl(JOINFORM_BINARY, JOINFORM_BINARY, static_cast<char*>(nullptr));
            _exit(121);
        }
        setpgid(job, job);
        tcsetpgrp(m_slave, job);
        char started = 'P';
        ssize_t ignored = write(m_events[1], &started, 1);
        ignored = write(m_events[1], &job, sizeof job);
        for (;;) {
            int status = 0;
            // WUNTRACED makes waitpid return when the job stops, not only when it ends.
            if (waitpid(job, &status, WUNTRACED) != job) {
                _exit(122);
            }
            if (WIFSTOPPED(status)) {
                tcsetpgrp(m_slave, getpgrp()); // the shell takes the terminal back
                char stopped = 'S';
                ignored = write(m_events[1], &stopped, 1);
                char command = 0;
                if (read(m_commands[0], &command, 1) != 1) {
                    _exit(123);
                }
                // The terminal is handed over before SIGCONT. Otherwise joinform could wake in the
                // background and be stopped by SIGTTOU as it sets its modes. The negative number
                // sends the signal to the job's whole group.
                tcsetpgrp(m_slave, job);
                kill(-job, SIGCONT);
                continue;
            }
            char exited = 'X';
            ignored = write(m_events[1], &exited, 1);
            (void)ignored;
            // Passes the job's end on as shells do, its exit code or 128 plus the signal's number,
            // so ShellStatus can be tested like joinform's own status.
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
    }

    VtScreen m_vt;
    int m_master = -1;
    int m_slave = -1;
    int m_events[2] = {-1, -1};
    int m_commands[2] = {-1, -1};
    pid_t m_shell = -1;
    pid_t m_job = -1;
    bool m_exited = false;
    termios m_cooked{};
    std::string m_directory;
};

// Follows one stop and one return: raw modes at the title, the shell's modes while stopped, then
// raw modes and a new picture after Foreground. A last Ctrl-C shows that the keys are again read
// by the program.
TEST(JoinformInTerminal, CtrlZGivesTheTerminalBackAndFgRepaints)
{
    JobControlRun run;
    if (!run.Started()) {
        GTEST_SKIP() << "no pseudo-terminal or job control available";
    }
    ASSERT_TRUE(run.WaitFor(ScreenHasArt)) << "the title never showed";
    ASSERT_TRUE(run.WaitFor([](const VtScreen& vt) { return !vt.CursorVisible(); }));
    EXPECT_TRUE(run.Raw());
    const int clears_before = run.Screen().Clears();

    run.Type("\x1a"); // Ctrl-Z
    char event = 0;
    ASSERT_TRUE(run.NextEvent(event));
    ASSERT_EQ(event, 'S');
    // The report of the stop comes through a pipe and can overtake the last output on the
    // terminal, so that output is read before the screen is judged.
    for (int i = 0; i < 5; ++i) {
        run.Pump(10);
    }
    EXPECT_TRUE(run.Cooked()) << "the shell gets its own modes back while joinform is stopped";
    EXPECT_TRUE(run.Screen().CursorVisible());
    EXPECT_TRUE(run.Screen().WrapEnabled());
    EXPECT_TRUE(run.Screen().ColorsDefault());

    run.Foreground();
    ASSERT_TRUE(run.WaitFor([&](const VtScreen& vt) {
        // The model still shows the old title, so art alone would be true at once. Only a clear
        // beyond those counted before the stop proves a new drawing.
        return vt.Clears() > clears_before && ScreenHasArt(vt) && !vt.CursorVisible();
    })) << "no repaint after fg";
    EXPECT_TRUE(run.Raw());

    // Ctrl-C is Ctrl-Break again, not the shell's interrupt.
    run.Type("\x03");
    ASSERT_TRUE(run.NextEvent(event));
    EXPECT_EQ(event, 'X');
    const int status = run.ShellStatus();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_TRUE(run.Cooked());
}

} // namespace
