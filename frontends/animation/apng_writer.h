#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "byte_sink.h"
#include "frame_delta.h"

namespace frontends {

// Writes delta frames as an animated PNG (APNG) of 640 x 350 pixels. The pixels are EGA colours
// in an 8-bit palette of all 64 of them, so that palette changes between frames need nothing
// more. The image that a viewer without animation shows is the finished picture; the animation
// plays once and holds its last frame. The bytes go to a sink.
class ApngWriter {
public:
    ApngWriter();
    ~ApngWriter();
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;

    // Starts a file written to sink; name is what messages call it.
    bool Open(ByteSink sink, const std::string& name, std::string& error);
    bool Write(const DeltaFrame& frame, std::string& error);
    bool Close(std::string& error);

    // The number of animation frames in the file.
    int Images() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace frontends
