/*
 * Compares whole screens with the last one kept and passes on only the rectangle that changed. Add
 * finds that rectangle with ChangedRect, emits the frame waiting in m_pending, whose end is now
 * known, and then stores the new one there. A screen that looks the same leaves the waiting frame
 * alone, so its time runs on. Finish emits the last waiting frame, and once an emit fails, later
 * calls to Add and Finish return false.
 */
#include "frame_delta.h"

#include <algorithm>
#include <cstring>

namespace frontends {

namespace {

constexpr std::size_t FramePixels = std::size_t{AnimationWidth} * AnimationHeight;

// The first and last x where two rows of equal colour indexes differ, eight pixels at a time;
// false when they do not.
bool DifferingSpan(const uint8_t* a, const uint8_t* b, int& first, int& last)
{
    constexpr int Word = sizeof(uint64_t);
    auto word_at = [](const uint8_t* p, int x) {
        uint64_t w = 0;
        std::memcpy(&w, p + x, sizeof w);
        return w;
    };
    int x = 0;
    // This loop stops at the differing word and the next finds the pixel in it. With differences
    // at x = 10 and 20, x goes to 8, then 10; from the right, end goes to 24, then 21, so last is
    // 20.
    while (x + Word <= AnimationWidth && word_at(a, x) == word_at(b, x)) {
        x += Word;
    }
    while (x < AnimationWidth && a[x] == b[x]) {
        ++x;
    }
    if (x == AnimationWidth) {
        return false;
    }
    first = x;
    int end = AnimationWidth;
    while (end - Word >= first && word_at(a, end - Word) == word_at(b, end - Word)) {
        end -= Word;
    }
    // Needs no lower bound: the pixels at first differ, so the loop stops there at the latest.
    while (a[end - 1] == b[end - 1]) {
        --end;
    }
    last = end - 1;
    return true;
}

} // namespace

PixelRect ChangedRect(const uint8_t* before,
                      const EgaPalette& before_palette,
                      const uint8_t* after,
                      const EgaPalette& after_palette)
{
    const bool same_palette = before_palette == after_palette;
    int left = AnimationWidth;
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < AnimationHeight; ++y) {
        const uint8_t* a = before + static_cast<std::size_t>(y) * AnimationWidth;
        const uint8_t* b = after + static_cast<std::size_t>(y) * AnimationWidth;
        if (same_palette && std::memcmp(a, b, AnimationWidth) == 0) {
            continue;
        }
        int first = -1;
        int last = -1;
        if (same_palette) {
            if (!DifferingSpan(a, b, first, last)) {
                continue;
            }
        } else {
            // Under different palettes equal indexes may show different colours, and different
            // indexes the same one, so colours are compared pixel by pixel.
            for (int x = 0; x < AnimationWidth; ++x) {
                if (before_palette[a[x] & 15] != after_palette[b[x] & 15]) {
                    if (first < 0) {
                        first = x;
                    }
                    last = x;
                }
            }
            if (first < 0) {
                continue;
            }
        }
        if (top < 0) {
            top = y;
        }
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) {
        return {};
    }
    // Both edges are inclusive, hence the + 1: left 3 and right 10 give width 8.
    return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

FrameDeltas::FrameDeltas(Emit emit)
    : m_emit(std::move(emit))
{}

bool FrameDeltas::EmitPending(uint64_t end_us)
{
    if (!m_have_pending) {
        return true;
    }
    // An end before the start gives 0, as the unsigned subtraction would wrap.
    m_pending.duration_us = end_us > m_pending.start_us ? end_us - m_pending.start_us : 0;
    m_have_pending = false;
    if (!m_emit(m_pending)) {
        m_failed = true;
        return false;
    }
    ++m_emitted;
    return true;
}

bool FrameDeltas::Add(const uint8_t* pixels, const EgaPalette& palette, uint64_t time_us)
{
    if (m_failed) {
        return false;
    }
    PixelRect rect{0, 0, AnimationWidth, AnimationHeight};
    if (!m_shown.empty()) {
        rect = ChangedRect(m_shown.data(), m_shown_palette, pixels, palette);
        if (rect.Empty()) {
            ++m_merged;
            return true;
        }
    } else {
        m_shown.resize(FramePixels);
    }
    // Must come before m_pending is overwritten below.
    if (!EmitPending(time_us)) {
        return false;
    }
    m_pending.rect = rect;
    m_pending.palette = palette;
    m_pending.start_us = time_us;
    m_pending.pixels.resize(static_cast<std::size_t>(rect.width) *
                            static_cast<std::size_t>(rect.height));
    for (int y = 0; y < rect.height; ++y) {
        const std::size_t from = static_cast<std::size_t>(rect.y + y) * AnimationWidth +
                                 static_cast<std::size_t>(rect.x);
        std::memcpy(m_pending.pixels.data() + static_cast<std::size_t>(y) * rect.width,
                    pixels + from,
                    static_cast<std::size_t>(rect.width));
    }
    // Copies the whole screen, not just the rectangle: after a palette change, indexes outside it
    // may differ while showing the same colours, and they must match the palette stored with them.
    std::memcpy(m_shown.data(), pixels, FramePixels);
    m_shown_palette = palette;
    m_have_pending = true;
    return true;
}

bool FrameDeltas::Finish(uint64_t end_us)
{
    if (m_failed) {
        return false;
    }
    return EmitPending(end_us);
}

} // namespace frontends
