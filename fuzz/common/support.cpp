/*
 * Gives fuzz targets a per-process scratch directory, a way to stop on a failed check, and the
 * rewriting of libFuzzer's command line. The directory is made on the first call of ScratchDir,
 * and ScratchDirScope enters it for one input and goes back afterwards. Because an input may stop
 * the process while that directory is current, LLVMFuzzerInitialize makes the artifact paths
 * absolute beforehand.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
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
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "fuzz: cannot make a scratch directory under %s\n", base.c_str());
        std::abort();
    }
    return pattern;
}

void RemoveScratchDir()
{
    // Errors are dropped because an exception leaving an exit handler would terminate the process.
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
        // The handler is registered only once the directory exists, so a process that never asks
        // for one removes nothing.
        auto* made = new std::string(MakeScratchDir());
        std::atexit(RemoveScratchDir);
        return made;
    }();
    return *dir;
}

// The old directory is held as a descriptor rather than a name, so the destructor can return to it
// even if it was renamed meanwhile.
ScratchDirScope::ScratchDirScope()
    : m_previous(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_previous < 0) {
        std::fprintf(stderr, "fuzz: cannot open the current directory\n");
        std::abort();
    }
    if (chdir(ScratchDir().c_str()) != 0) {
        std::fprintf(stderr, "fuzz: cannot enter %s\n", ScratchDir().c_str());
        std::abort();
    }
}

ScratchDirScope::~ScratchDirScope()
{
    if (fchdir(m_previous) != 0) {
        std::fprintf(stderr, "fuzz: cannot go back from %s\n", ScratchDir().c_str());
        std::abort();
    }
    close(m_previous);
}

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // An empty write skips fwrite, so data may then be null. fclose comes first in the result so
    // that the file is closed even after a short write, and a failed final flush also gives false.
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

// libFuzzer passes its command line here before reading it. A crash, time-out or out-of-memory
// stop inside an input writes the input while the scratch directory is current, so relative
// artifact names are resolved against the directory the fuzzer was started in, and the default
// prefix ("./") is given as that directory.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Static, because the caller goes on using argv after this function returns.
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    if (error || *argc < 1) {
        return 0;
    }
    bool prefix_given = false;
    texts.emplace_back((*argv)[0]);
    for (int i = 1; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (argument.rfind(flag, 0) != 0) {
                continue;
            }
            const std::string value = argument.substr(flag.size());
            const bool prefix = flag == "-artifact_prefix=";
            prefix_given = prefix_given || prefix;
            // Started in /work, "-artifact_prefix=out/" becomes "-artifact_prefix=/work/out/" and
            // an empty prefix becomes "/work/". An empty exact path stays empty, and absolute
            // values are kept.
            if ((prefix || !value.empty()) && (value.empty() || value[0] != '/')) {
                argument = flag + here + "/" + value;
            }
        }
        texts.push_back(argument);
    }
    if (!prefix_given) {
        texts.insert(texts.begin() + 1, "-artifact_prefix=" + here + "/");
    }
    // Pointers are taken only when texts is complete, since a growing vector would move its
    // strings.
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = pointers.data();
    return 0;
}
