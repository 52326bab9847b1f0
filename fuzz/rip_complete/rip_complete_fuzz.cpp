// Fuzz target: whole RIP files through the viewer in the complete command set. Each input is
// written three times into a scratch directory: as the picture, as the icon FUZZ.ICN and as the
// scene FUZZ.RIP that the picture may load (1I, icon buttons, 1R, $>file$), so that the icon
// reader and nested scenes see arbitrary bytes too. The viewer must end with exit code 0 and its
// closing lines, back in text mode, and must not have made or removed a file.

#include <cstdint>
#include <cstdio>
#include <filesystem>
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

constexpr std::size_t MaxInputBytes = 64 * 1024;
constexpr const char* PictureFileName = "FUZZ.RIP";
constexpr const char* IconFileName = "FUZZ.ICN";

const std::string& ProgramPath()
{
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

std::size_t Entries()
{
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it(".", error);
         !error && it != std::filesystem::directory_iterator();
         it.increment(error)) {
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz_support::ScratchDirScope in_scratch;
    if (size > MaxInputBytes) {
        size = MaxInputBytes;
    }
    if (!fuzz_support::WriteWholeFile(PictureFileName, data, size) ||
        !fuzz_support::WriteWholeFile(IconFileName, data, size)) {
        std::fprintf(stderr, "rip_complete_fuzz: cannot write the input files\n");
        __builtin_trap();
    }
    const std::size_t entries = Entries();

    auto machine = std::make_unique<pc::Machine>();
    frontends::HeadlessHost host(frontends::HeadlessHost::EndOfInput::Enter);
    machine->host = &host;
    ripshow::RenderOptions options;
    options.command_set = ripshow::CommandSet::Complete;
    const int code =
            ripshow::Run(*machine, {ProgramPath(), std::string(".\\") + PictureFileName}, options);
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
    FUZZ_CHECK(Entries() == entries);
    return 0;
}
