#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame_delta.h"

namespace frontends {

// Writes delta frames as an animated PNG (APNG) of 640 x 350 pixels. The pixels are EGA colours
// in an 8-bit palette of all 64 of them, so that palette changes between frames need nothing
// more. The image that a viewer without animation shows is the finished picture; the animation
// plays once and holds its last frame. Written under a temporary name and renamed when complete.
class ApngWriter {
public:
    ApngWriter();
    ~ApngWriter();
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;

    bool Open(const std::string& path, std::string& error);
    bool Write(const DeltaFrame& frame, std::string& error);
    bool Close(std::string& error);

    // The number of animation frames in the file.
    int Images() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace frontends
