// Fuzz target: whole RIP files through the viewer. Each input is written as a picture file in a
// scratch directory and shown by the viewer's own entry, exactly as the program shows a file:
// name resolution, the picture file with its 4095-byte buffer, the reader, the command set on
// the graphics library over a headless EGA model, then the key wait (answered by Enter), the
// return to text mode and the two closing lines. A picture file can hold anything, so the
// viewer must always end with exit code 0 and the closing lines; any other end, a crash, a
// sanitizer report or a hang is a finding.

#include <cstdint>
#include <cstdio>

#include "../common/fuzz_entry.h"
#include "../common/scratch_dir.h"
#include "../common/viewer_run.h"

namespace {

// Files beyond this are cut: the reader's cost grows with the length, not its paths.
constexpr std::size_t MaxInputBytes = 64 * 1024;
constexpr const char* PictureFileName = "FUZZ.RIP";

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

    fuzz_support::ShowAndCheckTheEnd(PictureFileName, {});
    return 0;
}
