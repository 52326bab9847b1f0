#pragma once

#include <memory>
#include <string>

#include "byte_sink.h"
#include "frame_delta.h"

namespace frontends {

// Writes delta frames as an animated GIF of 640 x 350 pixels with 16-colour tables: the first
// frame's palette is the global table, a frame in another palette carries its own. Each frame
// stays in place under the next (disposal "do not dispose"). The animation plays once and then
// holds its last frame. The bytes go to a sink as they are made, in blocks of up to 64 KB; where
// they end up, and what is left of a failed file, is the sink owner's business.
class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Starts a file written to sink; name is what messages call it. On failure returns false
    // with a sentence in error.
    bool Open(ByteSink sink, const std::string& name, std::string& error);
    bool Write(const DeltaFrame& frame, std::string& error);
    // Writes the end of the file.
    bool Close(std::string& error);

    // The number of images in the file (a frame longer than a GIF delay can hold takes more).
    int Images() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace frontends
