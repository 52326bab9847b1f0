#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graph/graph.h"
#include "ripshow/clipboard.h"
#include "viewer_fixture.h"

namespace {

class ClipboardTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        console::InitConsole();
        ripshow::OpenGraphics(dir.string() + "/");
    }

    void TearDown() override
    {
        ripshow::ReleaseClipboard();
        ViewerTest::TearDown();
    }
};

TEST_F(ClipboardTest, EightByEightRegionTakesA38ByteBlock)
{
    const int32_t free_before = dos::MaxAvail();
    ripshow::GetClipboardImage(10, 10, 17, 17);
    EXPECT_TRUE(ripshow::ClipboardHeld);
    EXPECT_EQ(ripshow::ClipboardSize, 38);
    EXPECT_EQ(dos::MaxAvail(), free_before - 38);
}

TEST_F(ClipboardTest, TallestFullWidthRegionIsTakenAndOneRowMoreIsRefused)
{
    ripshow::GetClipboardImage(0, 0, 639, 203);
    EXPECT_TRUE(ripshow::ClipboardHeld);
    EXPECT_EQ(ripshow::ClipboardSize, 65286);
    void* const kept = ripshow::ClipboardImage;

    for (const int bottom : {204, 349}) {
        SCOPED_TRACE(bottom);
        ripshow::GetClipboardImage(0, 0, 639, bottom);
        EXPECT_TRUE(ripshow::ClipboardHeld);
        EXPECT_EQ(ripshow::ClipboardImage, kept);
        EXPECT_EQ(ripshow::ClipboardSize, 65286);
        // The corners are kept even when nothing is taken.
        EXPECT_EQ(ripshow::ClipboardRect.y1, bottom);
    }
}

TEST_F(ClipboardTest, HeapTooSmallRefusesAndKeepsTheOldImage)
{
    dos::SetHeapSize(80);
    ripshow::GetClipboardImage(10, 10, 17, 17); // 38 bytes of 80
    ASSERT_TRUE(ripshow::ClipboardHeld);
    void* const kept = ripshow::ClipboardImage;
    // 46 bytes would fit once the old block were freed, but the test runs with it allocated.
    ripshow::GetClipboardImage(0, 0, 15, 4);
    EXPECT_EQ(ripshow::ClipboardImage, kept);
    EXPECT_EQ(ripshow::ClipboardSize, 38);
    // An image exactly the size of the largest free block is refused too (size < free).
    dos::SetHeapSize(38);
    ripshow::ClipboardHeld = false;
    ripshow::GetClipboardImage(10, 10, 17, 17);
    EXPECT_FALSE(ripshow::ClipboardHeld);
}

TEST_F(ClipboardTest, SecondImageReplacesTheFirstAndReleaseGivesTheBlockBack)
{
    const int32_t free_before = dos::MaxAvail();
    ripshow::GetClipboardImage(0, 0, 7, 7);
    ripshow::GetClipboardImage(0, 0, 15, 4);
    EXPECT_EQ(ripshow::ClipboardSize, 46);
    EXPECT_EQ(dos::MaxAvail(), free_before - 46);
    ripshow::ReleaseClipboard();
    EXPECT_FALSE(ripshow::ClipboardHeld);
    EXPECT_EQ(dos::MaxAvail(), free_before);
}

TEST_F(ClipboardTest, PutBeforeAnyGetDrawsNothingAndAfterOneDrawsTheSameImageEachTime)
{
    std::vector<uint8_t> before(machine->ega.Pixels(), machine->ega.Pixels() + 640 * 350);
    ripshow::PutClipboardImage(0, 0, graph::CopyPut);
    EXPECT_EQ(0, std::memcmp(before.data(), machine->ega.Pixels(), before.size()));

    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            machine->ega.SetPixel(100 + x, 50 + y, static_cast<uint8_t>((x + y) & 15));
        }
    }
    // Corners given the other way round describe the same region.
    ripshow::GetClipboardImage(107, 57, 100, 50);
    EXPECT_EQ(ripshow::ClipboardSize, 38);
    for (int copy = 0; copy < 3; ++copy) {
        ripshow::PutClipboardImage(200 + 20 * copy, 60, graph::CopyPut);
    }
    for (int copy = 0; copy < 3; ++copy) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(machine->ega.Pixel(200 + 20 * copy + x, 60 + y), (x + y) & 15);
            }
        }
    }
}

} // namespace
