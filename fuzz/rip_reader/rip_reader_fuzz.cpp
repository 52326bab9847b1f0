// Fuzz target: whole RIP files through the viewer. Each input is written as a picture file in a
// scratch directory and shown by the viewer's own entry, exactly as the program shows a file:
// name resolution, the picture file with its 4095-byte buffer, the reader, the command set on
// the graphics library over a headless EGA model, then the key wait (answered by Enter), the
// return to text mode and the two closing lines. A picture file can hold anything, so the
// viewer must always end with exit code 0 and the closing lines; any other end, a crash, a
// sanitizer report or a hang is a finding.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "../common/fuzz_entry.h"
#include "../common/scratch_dir.h"
#include "dos/dos.h"
#include "headless/headless_host.h"
#include "pc/machine.h"
#include "ripshow/ripshow.h"

namespace {

// Files beyond this are cut: the reader's cost grows with the length, not its paths.
constexpr std::size_t MaxInputBytes = 64 * 1024;
constexpr const char* PictureFileName = "FUZZ.RIP";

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz_support::ScratchDirScope in_scratch;
    if (size > MaxInputBytes) {
        size = MaxInputBytes;
    }
    if (!fuzz_support::WriteWholeFile(PictureFileName, data, size)) {
        std::fprintf(stderr, "rip_reader_fuzz: cannot write the picture file\n");
        __builtin_trap();
    }

    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    // ".\" keeps the name in the current directory instead of the default RIP directory.
    const int code = ripshow::Run(*machine, {ProgramPath(), std::string(".\\") + PictureFileName});
    machine->host = nullptr;

    if (fuzz_support::Verbose()) {
        std::fprintf(stderr,
                     "exit code %d, %zu bytes of console output\n",
                     code,
                     host.ConsoleOutput().size());
    }
    if (code != 0) {
        std::fprintf(stderr, "console output: %s\n", host.ConsoleOutput().c_str());
    }
    FUZZ_CHECK(code == 0);
    const std::string closing = std::string(65, ' ') + "\r\n" + std::string(32, ' ') + "\r\n";
    FUZZ_CHECK(EndsWith(host.ConsoleOutput(), closing));
    FUZZ_CHECK(!machine->InGraphicsMode());
    return 0;
}
