#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console_stream.h"
#include "frame_view.h"

namespace frontends {

// What a terminal answered to the queries "ESC [ 14 t" (text area size in pixels) and
// "ESC [ c" (primary device attributes), and what else arrived meanwhile.
struct TerminalReplies {
    // The device attributes reply "ESC [ ? n ; n ... c" has come; terminals answer in order, so
    // every earlier reply is in by then.
    bool device_attributes_seen = false;
    // Attribute 4 (sixel graphics) is among the device attributes.
    bool sixel = false;
    // From "ESC [ 4 ; height ; width t".
    std::optional<Size> text_area_px;
    // Bytes that belong to no reply: keys typed while the queries were out.
    std::string typed;
};
TerminalReplies ParseTerminalReplies(std::string_view bytes);

} // namespace frontends
