/*
 * Runs one picture through the viewer on a fresh machine with a headless host, then checks the
 * exit code, the tail of the console output and the screen mode. A broken check traps, so a caller
 * sees this return only when they all held.
 */
#include "viewer_run.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "fuzz_entry.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/ripshow.h"
#include "scratch_dir.h"

namespace fuzz_support {

namespace {

const std::string& ProgramPath()
{
    // The running executable, so that the fonts are looked for in FONTS beside it.
    static const std::string path = [] {
        std::string running = dos::RunningProgramPath();
        return running.empty() ? std::string("ripshow") : running;
    }();
    return path;
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

void ShowAndCheckTheEnd(const char* picture_name, const ripshow::RenderOptions& options)
{
    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    // ".\" keeps the name in the current directory instead of the default RIP directory.
    const int code =
            ripshow::Run(*machine, {ProgramPath(), std::string(".\\") + picture_name}, options);
    // host is declared after machine and so destroyed before it; detaching it leaves the machine
    // no dangling pointer.
    machine->host = nullptr;

    if (Verbose()) {
        std::fprintf(stderr,
                     "exit code %d, %zu bytes of console output\n",
                     code,
                     host.ConsoleOutput().size());
    }
    // Printed before the checks, because the first one that fails ends the process.
    if (code != 0) {
        std::fprintf(stderr, "console output: %s\n", host.ConsoleOutput().c_str());
    }
    FUZZ_CHECK(code == 0);
    // The output must end with a row of 65 blanks and one of 32, each closed by CR LF.
    const std::string closing = std::string(65, ' ') + "\r\n" + std::string(32, ' ') + "\r\n";
    FUZZ_CHECK(EndsWith(host.ConsoleOutput(), closing));
    FUZZ_CHECK(!machine->InGraphicsMode());
}

} // namespace fuzz_support
