#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render.h"

// What a caller can choose about a run of the viewer beyond the picture itself. The viewer
// proper reads only its first argument; these options come after the picture name on ripshow's
// command line and as flags of rip2png, so every plain command line keeps its meaning.
namespace ripshow {

// How ripshow shows the picture in a terminal; Auto asks the terminal.
enum class TerminalOutput { Auto, Kitty, Sixel, Iterm, Symbols };

// Everything ripshow takes after the picture name.
struct ViewerOptions {
    RenderOptions render;
    TerminalOutput terminal = TerminalOutput::Auto;
    // Terminal picture size in character cells; 0 for "fit the terminal".
    int terminal_columns = 0;
    int terminal_rows = 0;
    // Playback rate in bits per second (10 bits a byte); 0 draws at once.
    long baud = 0;
};

// The result of reading the words after the picture name. Words that are not options are
// ignored, as the viewer always ignored them; an unknown word that starts with "--" is ignored
// with a warning; a known option with a missing or bad value is an error.
struct ParsedViewerOptions {
    ViewerOptions options;
    std::vector<std::string> warnings; // one line each, without the program name
    std::optional<std::string> error;  // set when the command line cannot be run
};

// The value of --max-work (ripshow and rip2png): a whole decimal number of work units from 1
// to MaxWorkLimit, digits only; nothing for anything else.
inline constexpr uint64_t MaxWorkLimit = 1'000'000'000'000'000'000ULL;
std::optional<uint64_t> ParseWorkLimit(const std::string& text);

// Reads words [first, end) of arguments. Pure: no output, no environment.
ParsedViewerOptions ParseViewerOptions(const std::vector<std::string>& arguments,
                                       std::size_t first);

// The "--help" text of ripshow. -h, --help and --version are honoured only as the sole
// argument; after a picture name they are unknown options like any other.
extern const char ViewerUsage[];

} // namespace ripshow
