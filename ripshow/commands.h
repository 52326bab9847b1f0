#pragma once

#include <string_view>

// The dispatcher of RIP commands: chooses the command by its level and letter, reads its
// parameters from the command buffer at their fixed positions and calls the library.
namespace ripshow {

struct DirectLibrary;
struct RecordingLibrary;

// The most points that a polygon command hands on; a larger count draws its first 512.
inline constexpr int PointListCapacity = 512;

// Carries out the command in the buffer (as SplitCommand left it) on the real library.
void ExecuteCommand(std::string_view level, char letter);
// The same dispatch over the recording layer, for tests.
void ExecuteCommandRecorded(std::string_view level, char letter, RecordingLibrary& library);

} // namespace ripshow
