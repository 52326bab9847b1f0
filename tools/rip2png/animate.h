#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "output_file.h"
#include "ripshow/options.h"

// rip2png --animate: a picture as it drew itself over a modem, written as an animated GIF (or
// APNG): frames taken at a fixed rate of the modem's time, each holding what changed.
namespace rip2png {

struct AnimationOptions {
    ripshow::RenderOptions render;
    long baud = 14400;            // bits per second the picture arrives at, 10 bits a byte
    double fps = 10;              // frames taken per second of that time, MinFps to MaxFps
    uint64_t hold_us = 5'000'000; // the finished picture's time on show after it arrived
    // What is done with an output that exists when the animation is complete.
    ExistingTarget existing = ExistingTarget::Replace;
    // The picture as messages name it.
    std::string input_name;
    // The most images and bytes one animation may hold: a picture that redraws the screen with
    // every few bytes would otherwise make files of gigabytes.
    int max_images = 100'000;
    uint64_t max_bytes = 256ULL << 20;
};

struct AnimationStats {
    uint64_t frames_taken = 0; // frames of the schedule, up to the one with the whole picture
    int frames_written = 0;    // frames left when unchanged ones are merged
    int images = 0;            // images in the file
    uint64_t duration_us = 0;  // playing time up to the last frame
    bool kept = false;         // ExistingTarget::Keep, and the output had appeared meanwhile
};

// Renders the picture's bytes with options.render (its fonts and folders) and writes the
// animation to output_path through a SafeOutputFile: GIF for a name ending in ".gif" and for "-"
// (standard output), APNG for ".png" or ".apng" (any case). On failure returns false with one
// sentence in error; nothing is left at output_path then, and an old file there is unharmed.
bool WriteAnimation(std::span<const uint8_t> picture,
                    const std::string& output_path,
                    const AnimationOptions& options,
                    AnimationStats* stats,
                    std::string& error);

} // namespace rip2png
