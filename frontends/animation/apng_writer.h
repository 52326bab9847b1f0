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
//
// The file starts with the frame count and the finished picture, which are known only at the
// end, so each frame is compressed as it comes and its chunks are held back: in memory up to
// HeldInMemory bytes, beyond that in an unnamed scratch file, which the system removes however
// the process ends. Close sends the whole file to the sink in order. Without frames the file
// is a plain PNG of the blank screen.
class ApngWriter {
public:
    // Frame chunks held in memory before they go to the scratch file.
    static constexpr std::size_t HeldInMemory = std::size_t{1} << 20;

    ApngWriter();
    ~ApngWriter();
    ApngWriter(const ApngWriter&) = delete;
    ApngWriter& operator=(const ApngWriter&) = delete;

    // Starts a file written to sink; name is what messages call it. The scratch file, when one
    // is needed, is made in scratch_folder (the temporary folder when empty).
    bool Open(ByteSink sink,
              const std::string& name,
              std::string& error,
              const std::string& scratch_folder = {});
    bool Write(const DeltaFrame& frame, std::string& error);
    bool Close(std::string& error);

    // The number of animation frames in the file.
    int Images() const;
    // The size the file has reached with the frames so far, held back or not (the finished
    // picture, compressed at Close, not counted).
    uint64_t Bytes() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace frontends
