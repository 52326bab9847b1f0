#pragma once

#include <string>

namespace fuzz_support {

// A private directory for the files that one fuzz process writes, made once (on /dev/shm when
// it exists, so that writing an input costs no disk) and removed with its contents when the
// process ends normally. A crashing run leaves it behind for inspection.
const std::string& ScratchDir();
// The scratch directory as the current directory for the life of the object, which is one
// input: the directory the process was in is current again afterwards, so that the fuzzer's own
// relative names (corpus folders, seed files) keep their meaning between inputs.
class ScratchDirScope {
public:
    ScratchDirScope();
    ~ScratchDirScope();
    ScratchDirScope(const ScratchDirScope&) = delete;
    ScratchDirScope& operator=(const ScratchDirScope&) = delete;

private:
    int m_previous = -1;
};
// Writes size bytes to path; false when the file cannot be written whole.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size);
// Removes every entry of the scratch directory (files and, recursively, directories).
void EmptyScratchDir();
// True when the environment variable FUZZ_VERBOSE is 1: targets then say what each run did.
bool Verbose();

} // namespace fuzz_support
