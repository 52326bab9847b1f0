#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reading a picture whole from a file, a pipe or standard input, with one limit on its size;
// and the standard streams made safe to use when the program was started with one closed.
namespace rip2png {

// The most bytes read from one input: a picture is held whole in memory while it is drawn, and
// the largest pictures of the art archives are a few megabytes.
inline constexpr std::size_t MaxInputBytes = std::size_t{64} << 20;

// The whole of the file at path, or why it cannot be read (a sentence without the name). A
// regular file, a FIFO or a pipe (process substitution, /dev/stdin) is read to its end; a
// folder or a device is refused before it is opened, and so is an input of more than
// MaxInputBytes.
std::optional<std::vector<uint8_t>> ReadInputFile(const std::string& path, std::string& error);

// Which of standard input and output were closed when the program started.
struct StandardStreams {
    bool input_closed = false;
    bool output_closed = false;
};

// Standard input read whole, under the same limit; refused when it was closed at the start.
std::optional<std::vector<uint8_t>> ReadStandardInput(const StandardStreams& streams,
                                                      std::string& error);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens later takes its number (an image would take in the messages meant for standard
// error). Call first thing; the result says which were closed.
StandardStreams OpenClosedStandardStreams();

} // namespace rip2png
