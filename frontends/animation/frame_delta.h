#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/ega_graphics.h"

// The frames of an animation of the graphics screen, reduced to what changed: each frame holds
// only the rectangle whose shown colours differ from the frame before it, and a frame where
// nothing changed lengthens the one before it. The file writers (GIF, APNG) encode the result.
namespace frontends {

inline constexpr int AnimationWidth = pc::EgaGraphics::Width;
inline constexpr int AnimationHeight = pc::EgaGraphics::Height;

// The EGA colour (0 to 63) that each of the 16 colour indexes shows.
using EgaPalette = std::array<uint8_t, 16>;

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// The smallest rectangle that holds every pixel whose shown colour differs between two frames
// of AnimationWidth x AnimationHeight colour indexes; empty when they look the same.
PixelRect ChangedRect(const uint8_t* before,
                      const EgaPalette& before_palette,
                      const uint8_t* after,
                      const EgaPalette& after_palette);

// One frame as a file holds it: the rectangle's colour indexes row by row, the palette they are
// shown in, and when the frame is shown, from start_us for duration_us microseconds.
struct DeltaFrame {
    PixelRect rect;
    std::vector<uint8_t> pixels;
    EgaPalette palette{};
    uint64_t start_us = 0;
    uint64_t duration_us = 0;
};

// Turns whole frames taken at given times into delta frames, handed to emit in order. One
// frame is held back until the next one shows whether it lasts longer.
class FrameDeltas {
public:
    // emit returns false on a write failure; every later call then fails at once.
    using Emit = std::function<bool(const DeltaFrame& frame)>;
    explicit FrameDeltas(Emit emit);

    // The screen as it looks from time_us on (times increase from one call to the next; the
    // first frame is shown from its time on, whole).
    bool Add(const uint8_t* pixels, const EgaPalette& palette, uint64_t time_us);
    // Ends the animation: the last frame is shown until end_us (at least until its own time).
    bool Finish(uint64_t end_us);

    // Frames emitted so far and frames merged into the one before them.
    int Emitted() const { return m_emitted; }
    int Merged() const { return m_merged; }

private:
    bool EmitPending(uint64_t end_us);

    Emit m_emit;
    std::vector<uint8_t> m_shown; // the screen as the frames so far leave it
    EgaPalette m_shown_palette{};
    bool m_have_pending = false;
    DeltaFrame m_pending;
    bool m_failed = false;
    int m_emitted = 0;
    int m_merged = 0;
};

} // namespace frontends
