#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "fuzz_entry.h"
#include "scratch_dir.h"

namespace fuzz_support {

namespace {

std::string MakeScratchDir()
{
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
        base = tmp;
    } else if (std::filesystem::is_directory("/dev/shm")) {
        base = "/dev/shm";
    }
    std::string pattern = base + "/fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "fuzz: cannot make a scratch directory under %s\n", base.c_str());
        std::abort();
    }
    return pattern;
}

void RemoveScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(ScratchDir(), ignored);
}

} // namespace

void CheckFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    __builtin_trap();
}

const std::string& ScratchDir()
{
    // Never destroyed, so that the exit handler that removes the directory can still name it.
    static const std::string* const dir = [] {
        auto* made = new std::string(MakeScratchDir());
        std::atexit(RemoveScratchDir);
        return made;
    }();
    return *dir;
}

void EnterScratchDir()
{
    if (chdir(ScratchDir().c_str()) != 0) {
        std::fprintf(stderr, "fuzz: cannot enter %s\n", ScratchDir().c_str());
        std::abort();
    }
}

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool whole = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && whole;
}

void EmptyScratchDir()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

bool Verbose()
{
    static const bool verbose = [] {
        const char* value = std::getenv("FUZZ_VERBOSE");
        return value != nullptr && std::string(value) == "1";
    }();
    return verbose;
}

} // namespace fuzz_support
