#pragma once

// The dispatcher of RIP commands: chooses the command by its level and letter, reads its
// parameters from the command buffer at their fixed positions and calls the library.
namespace ripshow {

struct Command;
struct RecordingLibrary;
struct Viewer;

// The most points that a polygon command hands on; a larger count draws its first 512.
inline constexpr int PointListCapacity = 512;

// Carries out the command (as SplitCommand left it) on the run's library.
void ExecuteCommand(Viewer& viewer, const Command& command);
// The same dispatch over the recording layer, for tests.
void ExecuteCommandRecorded(const Command& command, RecordingLibrary& library);

} // namespace ripshow
