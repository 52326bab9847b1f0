#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "reader.h"

// Pictures drawn at the pace at which they came over a modem: the bytes of the picture file
// arrive at a given rate, the reader waits for each byte, and the screen is shown at fixed
// moments of that time. The viewer uses it to draw at modem speed; rip2png takes the frames of
// an animation from it.
namespace ripshow {

// When frames of an arriving picture are taken: bytes come at baud bits per second, 10 bits a
// byte, and frame k is taken at k periods from the start. Frame k shows every command whose
// bytes had all arrived by then, that is the first BytesAtFrame(k) bytes of the file.
class PlaybackSchedule {
public:
    PlaybackSchedule(long baud, uint64_t period_us);

    uint64_t TimeUs(uint64_t frame) const { return frame * m_period_us; }
    // The number of bytes that have arrived by frame k.
    uint64_t BytesAtFrame(uint64_t frame) const;
    // The first frame by which the byte at 0-based offset index has arrived.
    uint64_t FrameOfByte(uint64_t index) const;

private:
    long m_baud;
    uint64_t m_period_us;
};

// Takes frames on a schedule while the reader reads the picture file. Before the reader takes a
// byte that had not arrived by the frames already taken, the frames that fall due first are
// handed to on_frames as one run: the first frame's number and how many follow it unchanged
// (nothing is read between them). on_frames returns false to stop the pacing: the rest of the
// file is then read at once. The reader's observer (Viewer::read_observer).
class FrameSampler : public ReadObserver {
public:
    using FramesDue = std::function<bool(uint64_t first_frame, uint64_t count)>;

    FrameSampler(const PlaybackSchedule& schedule, FramesDue on_frames);
    FrameSampler(const FrameSampler&) = delete;
    FrameSampler& operator=(const FrameSampler&) = delete;

    // After the last byte: hands over the frames up to the one by which the whole file had
    // arrived (at least frame 0), unless the pacing was stopped. Returns the number of the last
    // frame taken.
    uint64_t Finish(uint64_t bytes_read);

    void BeforeByte(uint64_t bytes_read) override;

private:
    void TakeFramesUpTo(uint64_t end_frame);

    PlaybackSchedule m_schedule;
    FramesDue m_on_frames;
    uint64_t m_next_frame = 0;
    bool m_stopped = false;
};

// How often the viewer shows the screen during paced playback.
inline constexpr int ViewerFramePeriodMs = 20;

// Paces the viewer's reading for its lifetime when baud is above 0: at each frame the screen is
// shown and the clock advances through Delay, so that every front end shows the picture as it
// grows. The real front ends count those waits from one running deadline, so that the picture
// takes the time its bytes take over the line however long the drawing itself takes. A key skips
// to the end: it is read and discarded, with anything typed after it, and the rest of the
// picture is drawn at once. With a baud of 0 it does nothing.
struct Viewer;
class ViewerPacing {
public:
    ViewerPacing(Viewer& viewer, long baud);
    ~ViewerPacing();
    ViewerPacing(const ViewerPacing&) = delete;
    ViewerPacing& operator=(const ViewerPacing&) = delete;

private:
    bool OnFrames(uint64_t count);

    Viewer& m_viewer;
    std::unique_ptr<FrameSampler> m_sampler;
};

} // namespace ripshow
