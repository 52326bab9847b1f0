#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ripshow/options.h"

// rip2png --animate: a picture as it drew itself over a modem, written as an animated GIF (or
// APNG): frames taken at a fixed rate of the modem's time, each holding what changed.
namespace rip2png {

struct AnimationOptions {
    ripshow::RenderOptions render;
    long baud = 14400;            // bits per second the picture arrives at, 10 bits a byte
    double fps = 10;              // frames taken per second of that time, above 0 and at most 50
    uint64_t hold_us = 5'000'000; // the finished picture's time on show after it arrived
};

struct AnimationStats {
    uint64_t frames_taken = 0; // frames of the schedule, up to the one with the whole picture
    int frames_written = 0;    // frames left when unchanged ones are merged
    int images = 0;            // images in the file
    uint64_t duration_us = 0;  // playing time up to the last frame
};

// Renders the picture at picture_path (a Linux path, taken as it is) and writes the animation to
// output_path: GIF for a name ending in ".gif", APNG for ".png" or ".apng" (any case). On
// failure returns false with one sentence in error; nothing is left at output_path then.
bool WriteAnimation(const std::string& program_path,
                    const std::string& picture_path,
                    const std::string& output_path,
                    const AnimationOptions& options,
                    AnimationStats* stats,
                    std::string& error);

// "rip2png --animate ...": arguments are the words after --animate. Returns the exit code: 0
// written, 1 a failed input or output, 2 a wrong command line.
int AnimateMain(const std::vector<std::string>& arguments, const std::string& program_path);

// The usage lines of --animate.
extern const char* const AnimateUsage;

} // namespace rip2png
