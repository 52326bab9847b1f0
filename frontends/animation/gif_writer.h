#pragma once

#include <memory>
#include <string>

#include "frame_delta.h"

namespace frontends {

// Writes delta frames as an animated GIF of 640 x 350 pixels with 16-colour tables: the first
// frame's palette is the global table, a frame in another palette carries its own. Each frame
// stays in place under the next (disposal "do not dispose"). The animation plays once and then
// holds its last frame. The file is written under a temporary name beside the target and
// renamed when complete, so a failed write never leaves a partial file or harms an existing one.
class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // On failure returns false with a sentence in error.
    bool Open(const std::string& path, std::string& error);
    bool Write(const DeltaFrame& frame, std::string& error);
    // Completes the file and gives it its name.
    bool Close(std::string& error);

    // The number of images in the file (a frame longer than a GIF delay can hold takes more).
    int Images() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace frontends
