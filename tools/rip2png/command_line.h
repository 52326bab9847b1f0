#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ripshow/options.h"

// rip2png's command line, read without touching the file system.
namespace rip2png {

// What each PNG holds.
enum class ImageShape {
    Screen, // 640 x 350, 16-colour palette, pHYs for the 4:3 display
    Aspect, // 640 x 480, rows repeated, 16-colour palette, square pixels
    Size,   // the --size thumbnail, RGB averaged over the area of each pixel
};

struct Settings {
    std::vector<std::string> inputs; // "-" is standard input
    // The two-name form's output ("-" for standard output), when output_dir is not given.
    std::string output;
    std::optional<std::string> output_dir;
    bool no_clobber = false;
    int jobs = 0; // 0 for one a core
    ImageShape shape = ImageShape::Screen;
    int thumbnail_width = 0;
    int thumbnail_height = 0;
    bool strict = false;
    bool quiet = false;
    // Text chunks with the SAUCE record and the input's name in each image.
    bool metadata = true;
    // --info: one JSON object a picture instead of text lines.
    bool json = false;
    ripshow::RenderOptions render;
    // --animate: one picture as an animation at this modem speed and frame rate.
    bool animate = false;
    long baud = 14400;
    double fps = 10;
};

// Info reports on the inputs (--info) and writes no image.
enum class Action { Convert, Info, Help, Version };

struct ParsedCommandLine {
    Action action = Action::Convert;
    Settings settings;
    std::optional<std::string> error; // one line without the program name: exit code 2
};

// Reads arguments[1...]. Options may stand anywhere; "--" ends them.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// True when name ends in ".png" in any case.
bool HasPngExtension(const std::string& name);

// True when name ends in ".gif", ".png" or ".apng" in any case: a name --animate writes.
bool HasAnimationExtension(const std::string& name);

// The bounds of --baud (bits per second) and --fps (frames per second of the modem's time):
// below 50 bit/s or 0.1 frames a second a picture takes days and its frames pile up.
inline constexpr int MinBaud = 50;
inline constexpr int MaxBaud = 10'000'000;
inline constexpr double MinFps = 0.1;
inline constexpr double MaxFps = 50;

extern const char* const Usage;

// Exit codes.
inline constexpr int ExitWritten = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitCommandLine = 2;

} // namespace rip2png
