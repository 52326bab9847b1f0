// The window front end under an Xvfb server of the test's own: the window shows the frame pixel
// for pixel at the centre of every screen pixel, keeps the 4:3 shape when resized, appears only
// with the graphics screen, and ends its key wait on a key or on being closed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "../termgfx/test_frames.h"
#include "window/window_host.h"
#include "x_session.h"
#ifdef HAVE_RIPSHOW_CORE
#include "headless/headless_host.h"
#include "ripshow/ripshow.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Tools {
    std::string xvfb;
    std::string xdotool;
    std::string xwd;
};

// Debian's own Python, whose ctypes finds the system's libX11; any other as a second choice.
std::optional<std::string> FindPython()
{
    if (::access("/usr/bin/python3", X_OK) == 0) {
        return std::string("/usr/bin/python3");
    }
    return FindTool("python3");
}

std::optional<Tools> FindTools()
{
    auto xvfb = FindTool("Xvfb");
    auto xdotool = FindTool("xdotool");
    auto xwd = FindTool("xwd");
    if (!xvfb || !xdotool || !xwd) {
        return std::nullopt;
    }
    return Tools{*xvfb, *xdotool, *xwd};
}

class WindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tools = FindTools();
        if (s_tools) {
            s_server = std::make_unique<Xvfb>(s_tools->xvfb);
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!s_tools) {
            GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
        }
        ASSERT_FALSE(s_server->Display().empty()) << "Xvfb did not start:\n" << s_server->Failure();
    }

    const std::string& Display() const { return s_server->Display(); }
    std::string X(const std::string& command) const
    {
        return "DISPLAY=" + Display() + " " + command;
    }

    // The window with this title once it is visible, or 0.
    unsigned long FindWindow(const std::string& title, int timeout_ms) const
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        do {
            const std::string out = Shell(X(s_tools->xdotool + " search --onlyvisible --name '^" +
                                            title + "$' 2>/dev/null"));
            if (!out.empty()) {
                return std::strtoul(out.c_str(), nullptr, 10);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < deadline);
        return 0;
    }

    std::optional<Screenshot> Capture(unsigned long window) const
    {
        return ParseXwd(
                Shell(X(s_tools->xwd + " -silent -id " + std::to_string(window) + " 2>/dev/null")));
    }

    // Takes screenshots until one passes the check, for up to timeout_ms; returns the last.
    std::optional<Screenshot> CaptureUntil(unsigned long window,
                                           const std::function<bool(const Screenshot&)>& good,
                                           int timeout_ms) const
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        std::optional<Screenshot> shot;
        do {
            shot = Capture(window);
            if (shot && good(*shot)) {
                return shot;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Clock::now() < deadline);
        return shot;
    }

    // What the X tools say about a window that could not be captured.
    std::string Diagnose(unsigned long window, const std::string& title) const
    {
        return "windows named " + title + ": " +
               Shell(X(s_tools->xdotool + " search --name '^" + title + "$' 2>&1")) + "; xwd: " +
               Shell(X(s_tools->xwd + " -silent -id " + std::to_string(window) +
                       " 2>&1 >/dev/null")) +
               "; window " + std::to_string(window) + " on " + Display() +
               "; tree: " + Shell(X("xwininfo -root -tree 2>&1 | head -20"));
    }

    void PressKey(unsigned long window, const std::string& key) const
    {
        Shell(X(s_tools->xdotool + " windowfocus " + std::to_string(window) + " key " + key +
                " 2>/dev/null"));
    }

    static std::optional<Tools> s_tools;
    static std::unique_ptr<Xvfb> s_server;
};

std::optional<Tools> WindowTest::s_tools;
std::unique_ptr<Xvfb> WindowTest::s_server;

uint32_t Packed(const pc::Rgb888& c)
{
    return (uint32_t{c.red8} << 16) | (uint32_t{c.green8} << 8) | c.blue8;
}

// The picture's rectangle in a screenshot: everything that is not the black of the bars
// (the known palette has no black).
frontends::Rect ContentRect(const Screenshot& shot)
{
    int left = shot.width;
    int right = -1;
    int top = shot.height;
    int bottom = -1;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (shot.At(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    return frontends::Rect{left, top, right - left + 1, bottom - top + 1};
}

// Screen pixels whose centre, in the picture's rectangle, does not show the expected colour.
int MismatchedPixels(const Screenshot& shot,
                     const frontends::Rect& rect,
                     const std::function<uint32_t(int, int)>& expected,
                     std::string* first)
{
    int wrong = 0;
    for (int y = 0; y < 350; ++y) {
        const int sy = rect.y + static_cast<int>((2 * int64_t{y} + 1) * rect.height / 700);
        for (int x = 0; x < 640; ++x) {
            const int sx = rect.x + static_cast<int>((2 * int64_t{x} + 1) * rect.width / 1280);
            if (sx >= shot.width || sy >= shot.height || shot.At(sx, sy) != expected(x, y)) {
                if (wrong++ == 0 && first != nullptr) {
                    char text[96];
                    std::snprintf(text,
                                  sizeof text,
                                  "pixel (%d, %d) at (%d, %d): %06X",
                                  x,
                                  y,
                                  sx,
                                  sy,
                                  sx < shot.width && sy < shot.height ? shot.At(sx, sy) : 0u);
                    *first = text;
                }
            }
        }
    }
    return wrong;
}

uint32_t KnownColor(int x, int y)
{
    return Packed(pc::EgaColorToRgb888(KnownPaletteRegister(KnownPixel(x, y))));
}

TEST_F(WindowTest, ShowsTheFramePixelForPixelAndEndsOnAKey)
{
    ChildProcess probe({WINDOW_PROBE, "PROBE.RIP"}, Display());
    ASSERT_TRUE(probe.Started());
    const unsigned long window = FindWindow("PROBE.RIP", 10000);
    ASSERT_NE(window, 0u) << "no window; output: " << probe.Output();

    auto matches_in_full = [](const Screenshot& shot) {
        return MismatchedPixels(
                       shot, frontends::Rect{0, 0, shot.width, shot.height}, KnownColor, nullptr) ==
               0;
    };
    auto shot = CaptureUntil(window, matches_in_full, 10000);
    ASSERT_TRUE(shot.has_value()) << Diagnose(window, "PROBE.RIP");
    // The default size: 640 x 350 at the screen's 4:3 shape, half as large again.
    EXPECT_EQ(shot->width, 960);
    EXPECT_EQ(shot->height, 720);
    std::string first;
    EXPECT_EQ(MismatchedPixels(
                      *shot, frontends::Rect{0, 0, shot->width, shot->height}, KnownColor, &first),
              0)
            << first;

    // A wider window: the picture keeps its shape between black bars, and is drawn again.
    Shell(X(s_tools->xdotool + " windowsize " + std::to_string(window) + " 1000 600"));
    auto letterboxed = [](const Screenshot& s) {
        if (s.width != 1000 || s.height != 600) {
            return false;
        }
        return MismatchedPixels(s, ContentRect(s), KnownColor, nullptr) == 0;
    };
    shot = CaptureUntil(window, letterboxed, 10000);
    ASSERT_TRUE(shot.has_value());
    const frontends::Rect rect = ContentRect(*shot);
    EXPECT_EQ(rect, (frontends::Rect{100, 0, 800, 600}));
    first.clear();
    EXPECT_EQ(MismatchedPixels(*shot, rect, KnownColor, &first), 0) << first;

    PressKey(window, "space");
    EXPECT_EQ(probe.Wait(10000), 0);
    EXPECT_EQ(probe.Output(), "key 20 39\nqueue 0\n");
}

TEST_F(WindowTest, ClosingTheWindowIsTheEscapeKey)
{
    const auto python = FindPython();
    if (!python) {
        GTEST_SKIP() << "python3 is needed to send the window manager's close message";
    }
    ChildProcess probe({WINDOW_PROBE, "CLOSE.RIP"}, Display());
    const unsigned long window = FindWindow("CLOSE.RIP", 10000);
    ASSERT_NE(window, 0u);
    // What a window manager sends when the close button is pressed: WM_PROTOCOLS with
    // WM_DELETE_WINDOW. The script's name is the test's own, as other runs may share the folder.
    const std::string script =
            testing::TempDir() + "/close_window." + std::to_string(::getpid()) + ".py";
    std::ofstream(script) << R"(import ctypes, ctypes.util, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
class Message(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                ('format', ctypes.c_int), ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 16)]
d = x.XOpenDisplay(None)
w = int(sys.argv[1])
m = Message()
m.type = 33
m.window = w
m.message_type = x.XInternAtom(d, b'WM_PROTOCOLS', 0)
m.format = 32
m.data[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
x.XSendEvent(d, w, 0, 0, ctypes.byref(m))
x.XSync(d, 0)
)";
    // The message is sent (and synced, so that the sender ends only once the server has it)
    // once the picture is up, so the close reaches the key wait.
    auto matches = [](const Screenshot& s) {
        return MismatchedPixels(s, frontends::Rect{0, 0, s.width, s.height}, KnownColor, nullptr) ==
               0;
    };
    const auto shot = CaptureUntil(window, matches, 10000);
    ASSERT_TRUE(shot && matches(*shot)) << Diagnose(window, "CLOSE.RIP");
    const std::string sent =
            Shell(X(*python + " " + script + " " + std::to_string(window) + " 2>&1; echo $?"));
    std::remove(script.c_str());
    EXPECT_EQ(probe.Wait(10000), 0) << "the close message sender printed: " << sent;
    EXPECT_EQ(probe.Output(), "key 1B 01\nqueue 0\n");
}

TEST_F(WindowTest, IsDrawnAgainWhenUncovered)
{
    const auto python = FindPython();
    if (!python) {
        GTEST_SKIP() << "python3 is needed to put another window over it";
    }
    ChildProcess probe({WINDOW_PROBE, "COVER.RIP"}, Display());
    const unsigned long window = FindWindow("COVER.RIP", 10000);
    ASSERT_NE(window, 0u);
    auto matches = [](const Screenshot& s) {
        return MismatchedPixels(s, frontends::Rect{0, 0, s.width, s.height}, KnownColor, nullptr) ==
               0;
    };
    ASSERT_TRUE(CaptureUntil(window, matches, 10000).has_value());
    // A white window over the middle of it for a moment; the server keeps no copy of what
    // was under it (no backing store), so what shows afterwards is what the host drew again.
    const std::string script =
            testing::TempDir() + "/cover_window." + std::to_string(::getpid()) + ".py";
    std::ofstream(script) << R"(import ctypes, ctypes.util, time
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
for f in ('XMapRaised', 'XDestroyWindow'):
    getattr(x, f).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 300, 300, 500, 400, 0, 0, 0xFFFFFF)
x.XMapRaised(d, w)
x.XSync(d, 0)
time.sleep(0.5)
x.XDestroyWindow(d, w)
x.XSync(d, 0)
)";
    Shell(X(*python + " " + script));
    std::remove(script.c_str());
    const auto shot = CaptureUntil(window, matches, 5000);
    ASSERT_TRUE(shot.has_value());
    std::string first;
    EXPECT_EQ(MismatchedPixels(
                      *shot, frontends::Rect{0, 0, shot->width, shot->height}, KnownColor, &first),
              0)
            << first;
    PressKey(window, "Escape");
    EXPECT_EQ(probe.Wait(10000), 0);
}

TEST_F(WindowTest, AnErrorLineBeforeTheGraphicsShowsNoWindow)
{
    ChildProcess probe({WINDOW_PROBE, "ERROR.RIP", "--error-line"}, Display());
    // The probe waits a while after its line; no window may appear meanwhile.
    EXPECT_EQ(FindWindow("ERROR.RIP", 1000), 0u);
    EXPECT_EQ(probe.Wait(10000), 255);
    EXPECT_EQ(probe.Output(), "Error: C:\\RIP\\\xc3\x87.RIP does not exist.\n");
}

TEST(WindowHost, IsNotOfferedWithoutADisplay)
{
    // In a process of its own: SDL keeps some memory for good once it has looked for a display.
    for (const char* display : {"", ":9999"}) {
        SCOPED_TRACE(testing::Message() << "DISPLAY=" << display);
        ChildProcess probe({WINDOW_PROBE, "NONE.RIP"}, display);
        EXPECT_EQ(probe.Wait(10000), 3) << "the probe found a display";
    }
}

#ifdef HAVE_RIPSHOW_CORE
TEST_F(WindowTest, RipshowShowsTheDemoPictureAsRenderedAndEndsOnAKey)
{
    const std::string ripshow = std::string(PROJECT_BINARY_DIR) + "/bin/ripshow";
    const std::string demo = std::string(PROJECT_SOURCE_DIR) + "/RIP/DEMO.RIP";
    if (::access(ripshow.c_str(), X_OK) != 0 || ::access(demo.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "needs the built ripshow and RIP/DEMO.RIP";
    }
    // The frame as the viewer's own code draws it, with no display.
    pc::Machine machine;
    frontends::HeadlessHost headless(frontends::HeadlessHost::EndOfInput::Enter);
    machine.host = &headless;
    ASSERT_EQ(ripshow::RenderPicture(machine, ripshow, demo), 0);
    machine.host = nullptr;
    const frontends::IndexedImage frame = frontends::CaptureFrame(machine);
    const frontends::Palette16 palette = frontends::CurrentPalette(machine);
    auto expected = [&](int x, int y) { return Packed(palette[frame.At(x, y)]); };

    // The same file run headless, for the time it takes with nothing shown.
    ChildProcess plain({ripshow, demo}, "");
    ASSERT_EQ(plain.Wait(60000), 0);
    const double headless_ms =
            std::chrono::duration<double, std::milli>(Clock::now() - plain.StartTime()).count();

    ChildProcess viewer({ripshow, demo}, Display());
    const unsigned long window = FindWindow("DEMO.RIP", 20000);
    ASSERT_NE(window, 0u) << viewer.Output();
    auto complete = [&](const Screenshot& s) {
        return MismatchedPixels(s, frontends::Rect{0, 0, s.width, s.height}, expected, nullptr) ==
               0;
    };
    const auto shot = CaptureUntil(window, complete, 20000);
    const double window_ms =
            std::chrono::duration<double, std::milli>(Clock::now() - viewer.StartTime()).count();
    ASSERT_TRUE(shot.has_value());
    std::string first;
    EXPECT_EQ(MismatchedPixels(
                      *shot, frontends::Rect{0, 0, shot->width, shot->height}, expected, &first),
              0)
            << first;
    std::printf("start to picture: window %.0f ms, headless run %.0f ms, ratio %.1f\n",
                window_ms,
                headless_ms,
                window_ms / headless_ms);

    PressKey(window, "Return");
    EXPECT_EQ(viewer.Wait(10000), 0);
}

TEST_F(WindowTest, RipshowTitlesTheWindowWithTheSauceTitleAndAuthor)
{
    const std::string ripshow = std::string(PROJECT_BINARY_DIR) + "/bin/ripshow";
    const std::string sauced = std::string(PROJECT_SOURCE_DIR) + "/tests/ripshow/golden/sauced.rip";
    if (::access(ripshow.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "needs the built ripshow";
    }
    ChildProcess viewer({ripshow, sauced}, Display());
    const unsigned long window =
            FindWindow("Lighthouse at dusk by Test Artist - SAUCED.RIP", 20000);
    ASSERT_NE(window, 0u) << viewer.Output();
    PressKey(window, "Return");
    EXPECT_EQ(viewer.Wait(10000), 0);
}
#endif

} // namespace
