#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console_stream.h"

namespace frontends {

// How the graphics screen is sent to a terminal: as an image in one of the three image
// protocols that terminals speak, or as coloured character cells.
enum class PictureProtocol { Kitty, Iterm, Sixel, Symbols };

// What the person running the viewer chose; empty or 0 leaves it to detection.
struct TerminalPictureOptions {
    std::optional<PictureProtocol> protocol;
    int columns = 0; // picture size in character cells, both or neither
    int rows = 0;
};

// What is known of the terminal: from the terminal database (by TERM, TERM_PROGRAM and the
// variables that terminals set) and from the device attributes reply.
struct TerminalFacts {
    bool kitty = false;        // the database says the kitty image protocol
    bool iterm = false;        // the database says iTerm2's inline images
    bool sixel_listed = false; // the database says sixels
    bool attributes_seen = false;
    bool attributes_sixel = false; // the device attributes include 4 (sixel graphics)
};

// Looks the terminal up in chafa's terminal database; environment holds "NAME=value" words.
TerminalFacts LookUpTerminal(const std::vector<std::string>& environment);

// A forced choice wins; else kitty, then iTerm2, as the database says; then sixels when the
// terminal reports them (or, when it did not answer, when the database lists them); else symbols.
PictureProtocol ChoosePictureProtocol(std::optional<PictureProtocol> forced,
                                      const TerminalFacts& facts);

// The value of NAME in "NAME=value" words; empty when it is not there.
std::string_view EnvironmentValue(const std::vector<std::string>& environment,
                                  std::string_view name);

// The process's own environment as "NAME=value" words.
std::vector<std::string> ProcessEnvironment();

} // namespace frontends
