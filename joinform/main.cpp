#include <cstdio>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "joinform/joinform.h"
#include "pc/machine.h"

#if JOINFORM_HAS_TERMINAL
#include "terminal/terminal_host.h"
#else
#include "headless/headless_host.h"
#endif

namespace {

constexpr const char* Usage =
        "usage: joinform\n"
        "       joinform -h | --help | --version\n"
        "\n"
        "The application generator: a full-screen questionnaire on the 80 x 25 colour text\n"
        "screen. Choose the role you apply for with the arrow keys and Enter, answer its\n"
        "questions and leave your comments; everything is written to an application file\n"
        "(ansi.app, vga.app, coder.app, musician.app, courier.app or distro.app) in the\n"
        "current folder. It takes no arguments; -h, --help and --version count only alone, and\n"
        "any other arguments are ignored.\n";

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
    // The program takes no arguments and ignores any it is given, so -h, --help and --version
    // count only alone.
    if (arguments.size() == 2 && (arguments[1] == "--help" || arguments[1] == "-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (arguments.size() == 2 && arguments[1] == "--version") {
        std::printf("joinform %s\n", PROJECT_VERSION);
        return 0;
    }
    pc::Machine machine;
    const std::string program_path = dos::RunningProgramPath();
    if (!arguments.empty() && !program_path.empty()) {
        arguments[0] = program_path;
    }
    auto program = [&machine, &arguments]() { return joinform::Run(machine, arguments); };
#if JOINFORM_HAS_TERMINAL
    if (frontends::StandardInputIsTerminal()) {
        return frontends::RunInTerminal(machine, program);
    }
    return frontends::RunWithStandardInput(machine, program);
#else
    // Without a terminal front end nothing can be shown or typed: the program runs headless and
    // ends at its first key wait as by Ctrl-Break.
    frontends::HeadlessHost host;
    machine.host = &host;
    const int code = program();
    machine.host = nullptr;
    return code;
#endif
}
