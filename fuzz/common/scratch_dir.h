#pragma once

#include <string>

namespace fuzz_support {

// A private directory for the files that one fuzz process writes, made once (on /dev/shm when
// it exists, so that writing an input costs no disk) and removed with its contents when the
// process ends normally. A crashing run leaves it behind for inspection.
const std::string& ScratchDir();
// Makes the scratch directory the current directory.
void EnterScratchDir();
// Writes size bytes to path; false when the file cannot be written whole.
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size);
// Removes every entry of the scratch directory (files and, recursively, directories).
void EmptyScratchDir();
// True when the environment variable FUZZ_VERBOSE is 1: targets then say what each run did.
bool Verbose();

} // namespace fuzz_support
