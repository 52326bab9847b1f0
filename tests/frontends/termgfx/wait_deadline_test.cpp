#include <chrono>

#include <gtest/gtest.h>

#include "termgfx/wait_deadline.h"

namespace {

using frontends::WaitDeadline;
using std::chrono::milliseconds;

TEST(WaitDeadline, DrawingComesOutOfTheWaitsAndARunBehindShowsNothingUntilItCatchesUp)
{
    const WaitDeadline::Clock::time_point start{milliseconds(1000)};
    WaitDeadline deadline;
    // Five waits of 20 ms with 7 ms of drawing before each: the run ends at 100 ms, not 135.
    WaitDeadline::Clock::time_point now = start;
    for (int i = 1; i <= 5; ++i) {
        const WaitDeadline::Wait wait = deadline.Next(now, 20);
        EXPECT_EQ(wait.until, start + milliseconds(20 * i)) << "wait " << i;
        EXPECT_TRUE(wait.show) << "wait " << i;
        now = wait.until + milliseconds(7);
    }
    // 53 ms of drawing (now 153 ms, the deadline 100): the next two waits of 20 ms find the run
    // behind by more than their time and show nothing; the third has time to spare again.
    now = start + milliseconds(153);
    const WaitDeadline::Wait behind = deadline.Next(now, 20);
    EXPECT_EQ(behind.until, start + milliseconds(120));
    EXPECT_FALSE(behind.show);
    EXPECT_FALSE(deadline.Next(now, 20).show);
    const WaitDeadline::Wait caught_up = deadline.Next(now, 20);
    EXPECT_EQ(caught_up.until, start + milliseconds(160));
    EXPECT_TRUE(caught_up.show);
    // A wait that lands exactly on the time still shows.
    EXPECT_TRUE(deadline.Next(start + milliseconds(180), 20).show);
    // A wait for a key ends the run: the next wait counts from its own start, even one of 0 ms.
    deadline.Break();
    const WaitDeadline::Wait fresh = deadline.Next(start + milliseconds(5000), 0);
    EXPECT_EQ(fresh.until, start + milliseconds(5000));
    EXPECT_TRUE(fresh.show);
    EXPECT_EQ(deadline.Next(start + milliseconds(5001), -5).until, start + milliseconds(5000));
}

} // namespace
