#pragma once

#include <cstddef>
#include <cstdint>

// The entry that libFuzzer calls with each input; every fuzz target defines it, and the replay
// program calls it on inputs kept on disk.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
// Called by libFuzzer once with its command line, which it may change (fuzz/common/support.cpp).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

// Stops the run so that the fuzzer (or the replay test) records the input: a broken property
// of the program, not a crash of the harness.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fuzz_support::CheckFailed(#condition, __FILE__, __LINE__);                             \
        }                                                                                          \
    } while (false)

namespace fuzz_support {

// Prints what failed and traps.
[[noreturn]] void CheckFailed(const char* condition, const char* file, int line);

} // namespace fuzz_support
