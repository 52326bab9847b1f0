// Replays kept fuzz inputs through a target's entry without libFuzzer, so that the ordinary
// build (any compiler, with or without sanitizers) runs every input that once failed. Each
// argument is a file or a directory whose regular files (not README.md) are replayed in name
// order. A failing input stops the program as it stopped the fuzzer (a trap or a sanitizer
// report); the name of the input is printed first.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_entry.h"

namespace {

std::vector<uint8_t> ReadInput(const std::filesystem::path& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INPUT-FILE-OR-DIR...\n", argv[0]);
        return 2;
    }
    // Absolute names, since a target may change the current directory.
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path argument = std::filesystem::absolute(argv[i]);
        if (std::filesystem::is_directory(argument)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(argument)) {
                if (entry.is_regular_file() && entry.path().filename() != "README.md") {
                    files.push_back(entry.path());
                }
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (std::filesystem::exists(argument)) {
            inputs.push_back(argument);
        } else {
            std::fprintf(stderr, "%s: no such input: %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    for (const auto& path : inputs) {
        bool ok = false;
        const std::vector<uint8_t> data = ReadInput(path, ok);
        if (!ok) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
            return 2;
        }
        std::fprintf(stderr, "replay %s (%zu bytes)\n", path.c_str(), data.size());
        std::fflush(stderr);
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
    return 0;
}
