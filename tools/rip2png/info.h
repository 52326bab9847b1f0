#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "ripshow/reader.h"
#include "ripshow/sauce.h"

// rip2png --info: what a picture holds besides its drawing, and the text chunks of its image.
namespace rip2png {

struct CommandCounts {
    int total = 0;
    // The RIPscrip 1.54 commands outside the viewer's own set, as "1U" (level and letter) and how
    // often each comes, in the order of first appearance.
    std::vector<std::pair<std::string, int>> extended;
};

// The commands that the reader finds in the picture with the framing of a command set.
CommandCounts CountCommands(std::span<const uint8_t> picture, ripshow::Framing framing);

// What 1.54 calls a command outside the viewer's own set ("button" for "1U"); empty for the
// viewer's own commands and for letters that no command set knows.
std::string ExtendedCommandName(const std::string& level, char letter);

struct PictureInfo {
    std::string name; // as messages show it
    std::size_t size_bytes = 0;
    std::optional<ripshow::SauceRecord> sauce;
    CommandCounts commands;
    std::vector<std::string> warnings; // without the program name
};

// The report of one picture, as text lines (texts of the record in UTF-8) or as one JSON object
// on one line.
std::string InfoText(const PictureInfo& info);
std::string InfoJson(const PictureInfo& info);

// The tEXt pairs of a picture's image: Title, Author, Description (the group) and Comment (the
// comment lines, one a line) from its SAUCE record when present, and Source, the picture's file
// name, when source is not empty; texts in Latin-1.
std::vector<std::pair<std::string, std::string>>
PngTextOf(const std::optional<ripshow::SauceRecord>& sauce, const std::string& source);

// The --info run over settings.inputs: one report a picture on standard output, failures on
// standard error. Returns the exit code.
int ShowInfo(const Settings& settings, const std::string& program_path);

} // namespace rip2png
