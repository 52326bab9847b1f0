#include "window_host.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <SDL.h>
#include <unistd.h>

#include "pc/machine.h"
#include "termgfx/console_stream.h"
#include "termgfx/frame_view.h"
#include "termgfx/wait_deadline.h"
#include "window_loader.h"

namespace frontends {

namespace {

// The default window: 640 x 350 pixels shown at the 4:3 shape, 1.5 times as wide.
constexpr int DefaultWidth = 960;
constexpr int DefaultHeight = 720;
// While the picture is being drawn, the window is brought up to date this often at most.
constexpr Uint32 PresentIntervalMs = 30;

std::optional<pc::KeyStroke> KeyForEvent(const SDL_KeyboardEvent& event)
{
    using pc::ExtendedKey;
    namespace scan = pc::scan;
    const SDL_Keycode sym = event.keysym.sym;
    const Uint16 mod = event.keysym.mod;
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return pc::KeyForCharacter(13);
    case SDLK_ESCAPE: return pc::KeyForCharacter(27);
    case SDLK_BACKSPACE: return pc::KeyForCharacter(8);
    case SDLK_TAB: return pc::KeyForCharacter(9);
    case SDLK_UP: return ExtendedKey(scan::Up);
    case SDLK_DOWN: return ExtendedKey(scan::Down);
    case SDLK_LEFT: return ExtendedKey(scan::Left);
    case SDLK_RIGHT: return ExtendedKey(scan::Right);
    case SDLK_HOME: return ExtendedKey(scan::Home);
    case SDLK_END: return ExtendedKey(scan::End);
    case SDLK_PAGEUP: return ExtendedKey(scan::PageUp);
    case SDLK_PAGEDOWN: return ExtendedKey(scan::PageDown);
    case SDLK_INSERT: return ExtendedKey(scan::Insert);
    case SDLK_DELETE: return ExtendedKey(scan::Delete);
    case SDLK_F11: return ExtendedKey(scan::F11);
    case SDLK_F12: return ExtendedKey(scan::F12);
    default: break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        return ExtendedKey(static_cast<uint8_t>(scan::F1 + (sym - SDLK_F1)));
    }
    if ((sym & SDLK_SCANCODE_MASK) != 0) {
        // Shift, Ctrl, Alt and the like on their own give the PC no keystroke either.
        return std::nullopt;
    }
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    if (sym >= 'a' && sym <= 'z') {
        const char letter = static_cast<char>(sym);
        if (alt) {
            return pc::AltKey(letter);
        }
        if (ctrl) {
            return pc::KeyForCharacter(static_cast<uint8_t>(letter - 'a' + 1));
        }
        const bool upper = shift != ((mod & KMOD_CAPS) != 0);
        return pc::KeyForCharacter(static_cast<uint8_t>(upper ? letter - 32 : letter));
    }
    if (sym >= 32 && sym < 127) {
        // The shifted characters of the US layout, which the PC's keyboard BIOS assumes.
        static constexpr char Plain[] = "1234567890-=[]\\;',./`";
        static constexpr char Shifted[] = "!@#$%^&*()_+{}|:\"<>?~";
        char c = static_cast<char>(sym);
        if (shift) {
            for (std::size_t i = 0; Plain[i] != 0; ++i) {
                if (Plain[i] == c) {
                    c = Shifted[i];
                    break;
                }
            }
        }
        return pc::KeyForCharacter(static_cast<uint8_t>(c));
    }
    const uint8_t character =
            UnicodeToCp437(static_cast<char32_t>(sym)).value_or(static_cast<uint8_t>('?'));
    return pc::KeyForCharacter(character);
}

class WindowHost final : public pc::Host {
public:
    WindowHost(SDL_Window* window, std::function<std::string()> title_when_shown)
        : m_window(window)
        , m_title_when_shown(std::move(title_when_shown))
    {}
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    ~WindowHost() override
    {
        WriteAll(STDOUT_FILENO, m_console.Flush());
        SDL_DestroyWindow(m_window);
        SDL_Quit();
    }

    void WaitForKey(pc::Machine& machine) override
    {
        // A wait for a key ends a run of waits: the next one counts from its own start.
        m_deadline.Break();
        Follow(machine);
        Show();
        Present(machine);
        while (machine.keyboard.Empty()) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, 100) != 0) {
                Handle(machine, event);
                Drain(machine);
            }
            if (m_dirty) {
                Present(machine);
            }
        }
    }

    void PollKeys(pc::Machine& machine) override
    {
        Follow(machine);
        Drain(machine);
        if (m_dirty) {
            Present(machine);
        }
    }

    void Delay(pc::Machine& machine, int delay_ms) override
    {
        Follow(machine);
        // The waits of a run keep one running deadline (see WaitDeadline).
        const int wait_ms = std::max(delay_ms, 0);
        const WaitDeadline::Wait wait = m_deadline.Next(std::chrono::steady_clock::now(), wait_ms);
        if (m_shown && wait.show) {
            Present(machine);
        }
        while (true) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    wait.until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            SDL_Event event;
            if (SDL_WaitEventTimeout(
                        &event, static_cast<int>(std::min<long long>(left.count(), 100))) != 0) {
                Handle(machine, event);
            }
            if (m_dirty) {
                Present(machine);
            }
        }
        machine.clock.Advance(static_cast<uint64_t>(wait_ms));
    }

    void ConsoleText(pc::Machine& machine, std::string_view text) override
    {
        Follow(machine);
        WriteAll(STDOUT_FILENO, m_console.Translate(text));
    }

    void ScreenChanged(pc::Machine& machine) override
    {
        Follow(machine);
        if (!m_shown) {
            return;
        }
        if (SDL_GetTicks() - m_last_present_ms >= PresentIntervalMs) {
            Drain(machine);
            Present(machine);
        }
    }

private:
    void Follow(pc::Machine& machine)
    {
        if (machine.InGraphicsMode()) {
            Show();
            m_was_graphics = true;
        } else if (m_was_graphics && m_shown) {
            // Back in text mode, as after CloseGraph: the graphics screen is gone.
            SDL_HideWindow(m_window);
            m_shown = false;
            m_was_graphics = false;
        }
    }

    void Show()
    {
        if (m_shown) {
            return;
        }
        if (m_title_when_shown) {
            const std::string title = m_title_when_shown();
            if (!title.empty()) {
                SDL_SetWindowTitle(m_window, title.c_str());
            }
            m_title_when_shown = nullptr;
        }
        SDL_ShowWindow(m_window);
        SDL_RaiseWindow(m_window);
        m_shown = true;
        m_dirty = true;
    }

    void Drain(pc::Machine& machine)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            Handle(machine, event);
        }
    }

    void Handle(pc::Machine& machine, const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_KEYDOWN:
            if (auto key = KeyForEvent(event.key)) {
                machine.keyboard.Push(*key);
            }
            break;
        case SDL_QUIT:
            // Closing the window ends the wait as Escape does, so the viewer ends normally. SDL
            // reports the close of its last window twice, once as a window event.
            if (machine.keyboard.Empty()) {
                machine.keyboard.Push(pc::KeyForCharacter(27));
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: machine.keyboard.Push(pc::KeyForCharacter(27)); break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED: m_dirty = true; break;
            default: break;
            }
            break;
        default: break;
        }
    }

    // Draws the frame into the window when it or the palette changed, or the window needs it.
    void Present(pc::Machine& machine)
    {
        m_last_present_ms = SDL_GetTicks();
        if (!m_shown) {
            return;
        }
        IndexedImage frame = CaptureFrame(machine);
        const Palette16 palette = frame.palette;
        if (!m_dirty && m_have_frame && frame == m_frame && palette == m_palette) {
            return;
        }
        m_frame = std::move(frame);
        m_palette = palette;
        m_have_frame = true;
        m_dirty = false;
        Draw();
    }

    void Draw()
    {
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        if (target == nullptr) {
            return;
        }
        const int width = target->w;
        const int height = target->h;
        const Rect rect = LetterboxRect(width, height);
        m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                        0xFF000000u);
        Uint32 colors[16];
        for (std::size_t i = 0; i < 16; ++i) {
            const pc::Rgb888& c = m_palette[i];
            colors[i] = 0xFF000000u | (Uint32{c.red8} << 16) | (Uint32{c.green8} << 8) |
                        Uint32{c.blue8};
        }
        const std::vector<int> columns = NearestSourceIndexes(m_frame.width, rect.width);
        const std::vector<int> rows = NearestSourceIndexes(m_frame.height, rect.height);
        for (int y = 0; y < rect.height; ++y) {
            Uint32* out = &m_pixels[static_cast<std::size_t>(rect.y + y) *
                                            static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(rect.x)];
            const uint8_t* row = &m_frame.indexes[static_cast<std::size_t>(
                    rows[static_cast<std::size_t>(y)] * m_frame.width)];
            for (int x = 0; x < rect.width; ++x) {
                out[x] = colors[row[columns[static_cast<std::size_t>(x)]] & 15];
            }
        }
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
                m_pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (source == nullptr) {
            return;
        }
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurface(m_window);
    }

    SDL_Window* m_window;
    std::function<std::string()> m_title_when_shown;
    ConsoleStream m_console;
    bool m_shown = false;
    bool m_was_graphics = false;
    bool m_dirty = true;
    bool m_have_frame = false;
    IndexedImage m_frame;
    Palette16 m_palette{};
    std::vector<Uint32> m_pixels;
    Uint32 m_last_present_ms = 0;
    WaitDeadline m_deadline;
};

// The default size, or the largest 4:3 size that fits the desktop's usable area when that is
// smaller.
Size InitialSize()
{
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return Size{DefaultWidth, DefaultHeight};
    }
    // Leave room for the window's frame and title bar.
    const int max_width = usable.w * 9 / 10;
    const int max_height = usable.h * 9 / 10;
    if (DefaultWidth <= max_width && DefaultHeight <= max_height) {
        return Size{DefaultWidth, DefaultHeight};
    }
    return FitScreenShape(max_width, max_height, 1.0);
}

} // namespace

std::unique_ptr<pc::Host> MakeWindowHost(std::string title,
                                         std::function<std::string()> title_when_shown)
{
    if (!DesktopDisplayNamed()) {
        return nullptr;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Ctrl-C in the terminal that started the viewer ends it as it ends any program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a desktop counts: SDL would otherwise fall back to the console's frame buffer or to
    // an invisible window that no key can reach.
    std::string drivers;
    if (x11 != nullptr && *x11 != 0) {
        drivers = "x11";
    }
    if (wayland != nullptr && *wayland != 0) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    // The frame is scaled here, so the window surface needs no renderer behind it; with one,
    // SDL would load OpenGL and make the window again (under a new id) at the first draw.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr ||
        (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        SDL_Quit();
        return nullptr;
    }
    const Size size = InitialSize();
    // Made hidden now, so that a display that cannot give a window is known before the program
    // starts; shown when the graphics screen is.
    SDL_Window* window = SDL_CreateWindow(title.c_str(),
                                          SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED,
                                          size.width,
                                          size.height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        SDL_Quit();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 160, 120);
    return std::make_unique<WindowHost>(window, std::move(title_when_shown));
}

} // namespace frontends
