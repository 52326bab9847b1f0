// Fuzz target: whole RIP files through the viewer in the complete command set. Each input is
// written twice into a scratch directory: as the picture FUZZ.RIP, which is also the scene that
// the picture may load (1R, $>file$), and as the icon FUZZ.ICN (1I, icon buttons), so that the
// icon reader and nested scenes see arbitrary bytes too. The viewer must end with exit code 0 and
// its closing lines, back in text mode, and must not have made or removed a file.

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "../common/fuzz_entry.h"
#include "../common/scratch_dir.h"
#include "../common/viewer_run.h"

namespace {

constexpr std::size_t MaxInputBytes = 64 * 1024;
constexpr const char* PictureFileName = "FUZZ.RIP";
constexpr const char* IconFileName = "FUZZ.ICN";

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

    ripshow::RenderOptions options;
    options.command_set = ripshow::CommandSet::Complete;
    fuzz_support::ShowAndCheckTheEnd(PictureFileName, options);
    FUZZ_CHECK(Entries() == entries);
    return 0;
}
