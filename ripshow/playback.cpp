#include "playback.h"

#include "console/console.h"
#include "platform.h"
#include "viewer.h"

namespace ripshow {

namespace {

// Ten bits a byte, in bit-microseconds: a byte at 1 bit/s takes this many microseconds.
constexpr uint64_t ByteBitMicroseconds = 10'000'000;

} // namespace

PlaybackSchedule::PlaybackSchedule(long baud, uint64_t period_us)
    : m_baud(baud > 0 ? baud : 1)
    , m_period_us(period_us > 0 ? period_us : 1)
{}

uint64_t PlaybackSchedule::BytesAtFrame(uint64_t frame) const
{
    return frame * m_period_us * static_cast<uint64_t>(m_baud) / ByteBitMicroseconds;
}

uint64_t PlaybackSchedule::FrameOfByte(uint64_t index) const
{
    // The smallest k with BytesAtFrame(k) >= index + 1.
    const uint64_t per_frame = m_period_us * static_cast<uint64_t>(m_baud);
    return ((index + 1) * ByteBitMicroseconds + per_frame - 1) / per_frame;
}

FrameSampler::FrameSampler(const PlaybackSchedule& schedule, FramesDue on_frames)
    : m_schedule(schedule)
    , m_on_frames(std::move(on_frames))
{}

void FrameSampler::BeforeByte(uint64_t bytes_read)
{
    // The byte at offset bytes_read is about to be read: every frame before the one by which it
    // arrives is due now.
    TakeFramesUpTo(m_schedule.FrameOfByte(bytes_read));
}

void FrameSampler::TakeFramesUpTo(uint64_t end_frame)
{
    if (m_stopped || end_frame <= m_next_frame) {
        return;
    }
    const uint64_t first = m_next_frame;
    m_next_frame = end_frame;
    if (!m_on_frames(first, end_frame - first)) {
        m_stopped = true;
    }
}

uint64_t FrameSampler::Finish(uint64_t bytes_read)
{
    const uint64_t last = bytes_read == 0 ? 0 : m_schedule.FrameOfByte(bytes_read - 1);
    TakeFramesUpTo(last + 1);
    return m_next_frame == 0 ? 0 : m_next_frame - 1;
}

ViewerPacing::ViewerPacing(Viewer& viewer, long baud)
    : m_viewer(viewer)
{
    if (baud <= 0) {
        return;
    }
    const PlaybackSchedule schedule(baud, uint64_t{ViewerFramePeriodMs} * 1000);
    m_sampler = std::make_unique<FrameSampler>(
            schedule, [this](uint64_t, uint64_t count) { return OnFrames(count); });
    m_viewer.read_observer = m_sampler.get();
}

ViewerPacing::~ViewerPacing()
{
    if (m_viewer.read_observer == m_sampler.get()) {
        m_viewer.read_observer = nullptr;
    }
}

bool ViewerPacing::OnFrames(uint64_t count)
{
    // Shows the screen as it is and lets the frames' time pass; a long wait is made in steps so
    // that a key ends it soon.
    console::Console& console = m_viewer.console;
    while (count > 0) {
        const uint64_t step = count < 25 ? count : 25;
        console.Delay(static_cast<int>(step) * ViewerFramePeriodMs);
        count -= step;
        if (console.KeyPressed()) {
            while (console.KeyPressed()) {
                (void)console.ReadKey();
            }
            return false;
        }
    }
    return true;
}

} // namespace ripshow
