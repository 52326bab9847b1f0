#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "headless/stdio_host.h"
#include "pc/machine.h"
#include "ripshow/missing_picture.h"
#include "ripshow/ripshow.h"
#include "ripshow/startup.h"
#include "ripshow/viewer.h"
#ifdef RIPSHOW_HAS_WINDOW
#include "ripshow/sauce.h"
#include "terminal/cp437.h"
#include "window/window_loader.h"
#endif
#ifdef RIPSHOW_HAS_TERMGFX
#include "termgfx/termgfx_loader.h"
#endif

namespace {

#ifdef RIPSHOW_HAS_TERMGFX
// The terminal's own graphics, from the terminal module when standard input and output are a
// terminal; a module that cannot be loaded then is reported, and the viewer goes on without.
std::unique_ptr<pc::Host> MakeTerminalHost(const std::string& program_path,
                                           const ripshow::ViewerOptions& options)
{
    frontends::TerminalPictureOptions picture;
    switch (options.terminal) {
    case ripshow::TerminalOutput::Auto: break;
    case ripshow::TerminalOutput::Kitty:
        picture.protocol = frontends::PictureProtocol::Kitty;
        break;
    case ripshow::TerminalOutput::Sixel:
        picture.protocol = frontends::PictureProtocol::Sixel;
        break;
    case ripshow::TerminalOutput::Iterm:
        picture.protocol = frontends::PictureProtocol::Iterm;
        break;
    case ripshow::TerminalOutput::Symbols:
        picture.protocol = frontends::PictureProtocol::Symbols;
        break;
    }
    picture.columns = options.terminal_columns;
    picture.rows = options.terminal_rows;
    frontends::LoadedHost terminal = frontends::LoadTerminalGraphicsHost(picture, program_path);
    if (!terminal.error.empty()) {
        std::fprintf(stderr, "ripshow: no terminal pictures: %s\n", terminal.error.c_str());
    }
    return std::move(terminal.host);
}
#endif

// The front end that shows the viewer, chosen once from what is there: a desktop window when a
// display can be opened, else the terminal's own graphics when standard input and output are a
// terminal, else console text on standard output and one key from standard input. A terminal
// output or size given on the command line puts the terminal before the window. The window is
// titled with the picture's file name as the viewer forms it (default extension, upper case),
// after the title and author of its SAUCE record when it has one.
std::unique_ptr<pc::Host> ChooseHost(const std::vector<std::string>& arguments,
                                     const ripshow::ViewerOptions& options,
                                     const std::string& picture_name)
{
#ifdef RIPSHOW_HAS_TERMGFX
    const bool terminal_asked = options.terminal != ripshow::TerminalOutput::Auto ||
                                (options.terminal_columns > 0 && options.terminal_rows > 0);
    if (terminal_asked) {
        if (std::unique_ptr<pc::Host> terminal = MakeTerminalHost(arguments[0], options)) {
            return terminal;
        }
    }
#endif
#ifdef RIPSHOW_HAS_WINDOW
    std::string title = "ripshow";
    if (arguments.size() > 1) {
        const std::string& argument = arguments[1];
        const std::size_t slash = argument.find_last_of("\\/");
        std::string name = slash == std::string::npos ? argument : argument.substr(slash + 1);
        if (!name.empty()) {
            const std::size_t dot = name.find_last_of('.');
            if (dot == std::string::npos) {
                name += ".RIP";
            } else if (dot + 1 == name.size()) {
                name += "RIP";
            }
            for (char& c : name) {
                c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            }
            title = name;
        }
    }
    // Once the picture is open, a SAUCE record's title and author go before the file name.
    const std::function<std::string()> title_with_sauce = [title, &picture_name]() {
        const std::optional<ripshow::SauceRecord> sauce =
                ripshow::ReadSauceOfFile(dos::ResolvePath(picture_name));
        const std::string byline = sauce ? ripshow::SauceByline(*sauce) : std::string();
        return byline.empty() ? std::string() : frontends::Cp437ToUtf8(byline) + " - " + title;
    };
    frontends::LoadedHost window = frontends::LoadWindowHost(title, arguments[0], title_with_sauce);
    if (window.host) {
        return std::move(window.host);
    }
    if (!window.error.empty()) {
        std::fprintf(stderr, "ripshow: no window: %s\n", window.error.c_str());
    }
#endif
#ifdef RIPSHOW_HAS_TERMGFX
    if (!terminal_asked) {
        if (std::unique_ptr<pc::Host> terminal = MakeTerminalHost(arguments[0], options)) {
            return terminal;
        }
    }
#endif
    (void)arguments;
    (void)options;
    (void)picture_name;
    return std::make_unique<frontends::StdioHost>();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.empty()) {
        arguments.emplace_back();
    }
    // -h, --help and --version count only alone, so that "ripshow --help" is not a picture name
    // while every command line with a picture keeps its meaning.
    if (arguments.size() == 2 && (arguments[1] == "--help" || arguments[1] == "-h")) {
        std::fputs(ripshow::ViewerUsage, stdout);
        return 0;
    }
    if (arguments.size() == 2 && arguments[1] == "--version") {
        std::printf("ripshow %s\n", PROJECT_VERSION);
        return 0;
    }
    const ripshow::ParsedViewerOptions parsed = ripshow::ParseViewerOptions(arguments, 2);
    for (const std::string& warning : parsed.warnings) {
        std::fprintf(stderr, "ripshow: %s\n", warning.c_str());
    }
    if (parsed.error) {
        std::fprintf(stderr, "ripshow: %s\n%s", parsed.error->c_str(), ripshow::ViewerUsage);
        return 2;
    }
    arguments[0] = dos::RunningProgramPath();
    const std::string picture_argument = arguments.size() > 1 ? arguments[1] : std::string();
    const std::string program_dir = ripshow::SplitPath(arguments[0]).dir;
    auto machine = std::make_unique<pc::Machine>();
    ripshow::Viewer viewer(*machine, parsed.options.render);
    std::unique_ptr<pc::Host> host = ChooseHost(arguments, parsed.options, viewer.PictureName);
    machine->host = host.get();
    const int exit_code = ripshow::Run(viewer, std::move(arguments), parsed.options.baud);
    machine->host = nullptr;
    // Ctrl-Break ends with the same code, so the file is asked about once more.
    if (exit_code == ripshow::ExitFileMissing && !ripshow::FileExists(viewer.PictureName)) {
        if (const std::optional<std::string> hint = ripshow::MissingPictureHint(
                    picture_argument, program_dir, viewer.run_time.InstalledDataDirectory())) {
            std::fprintf(stderr, "ripshow: %s\n", hint->c_str());
        }
    }
    return exit_code;
}
