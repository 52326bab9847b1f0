/*
 * Checks how a screen region is taken into the clipboard, held in a heap block and drawn again.
 * The fixture starts the console and then graphics before each test, and releases the clipboard
 * afterwards. Tests follow the held flag, the block's size and address and the largest free heap
 * block, which together show whether an image was taken, refused or replaced.
 */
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
        viewer->console.InitConsole();
        ripshow::OpenGraphics(*viewer, dir.string() + "/FONTS");
    }

    void TearDown() override
    {
        // The release needs the viewer, so it runs before the base class tears down.
        ripshow::ReleaseClipboard(*viewer);
        ViewerTest::TearDown();
    }
};

// An image takes 6 bytes plus four planes of whole bytes per row: 8 pixels need 1 byte, so 6 + 1 *
// 4 * 8 = 38.
TEST_F(ClipboardTest, EightByEightRegionTakesA38ByteBlock)
{
    const int32_t free_before = viewer->run_time.MaxAvail();
    ripshow::GetClipboardImage(*viewer, 10, 10, 17, 17);
    EXPECT_TRUE(viewer->clipboard.ClipboardHeld);
    EXPECT_EQ(viewer->clipboard.ClipboardSize, 38);
    EXPECT_EQ(viewer->run_time.MaxAvail(), free_before - 38);
}

TEST_F(ClipboardTest, TallestFullWidthRegionIsTakenAndOneRowMoreIsRefused)
{
    ripshow::GetClipboardImage(*viewer, 0, 0, 639, 203);
    EXPECT_TRUE(viewer->clipboard.ClipboardHeld);
    // 640 pixels take 80 bytes per plane, so 204 rows need 6 + 80 * 4 * 204 = 65286 bytes. One
    // more row makes 65606, which no longer fits in 16 bits.
    EXPECT_EQ(viewer->clipboard.ClipboardSize, 65286);
    void* const kept = viewer->clipboard.ClipboardImage;

    for (const int bottom : {204, 349}) {
        SCOPED_TRACE(bottom);
        ripshow::GetClipboardImage(*viewer, 0, 0, 639, bottom);
        EXPECT_TRUE(viewer->clipboard.ClipboardHeld);
        EXPECT_EQ(viewer->clipboard.ClipboardImage, kept);
        EXPECT_EQ(viewer->clipboard.ClipboardSize, 65286);
        // The corners are kept even when nothing is taken.
        EXPECT_EQ(viewer->clipboard.ClipboardRect.y1, bottom);
    }
}

TEST_F(ClipboardTest, HeapTooSmallRefusesAndKeepsTheOldImage)
{
    // After the first image 80 - 38 = 42 bytes are left, fewer than the 46 that the second one
    // needs.
    viewer->run_time.SetHeapSize(80);
    ripshow::GetClipboardImage(*viewer, 10, 10, 17, 17); // 38 bytes of 80
    ASSERT_TRUE(viewer->clipboard.ClipboardHeld);
    void* const kept = viewer->clipboard.ClipboardImage;
    // 46 bytes would fit once the old block were freed, but the test runs with it allocated.
    ripshow::GetClipboardImage(*viewer, 0, 0, 15, 4);
    EXPECT_EQ(viewer->clipboard.ClipboardImage, kept);
    EXPECT_EQ(viewer->clipboard.ClipboardSize, 38);
    // An image exactly the size of the largest free block is refused too (size < free).
    viewer->run_time.SetHeapSize(38);
    // The flag is cleared by hand so that the last check sees the result of this attempt and not
    // the earlier image.
    viewer->clipboard.ClipboardHeld = false;
    ripshow::GetClipboardImage(*viewer, 10, 10, 17, 17);
    EXPECT_FALSE(viewer->clipboard.ClipboardHeld);
}

TEST_F(ClipboardTest, SecondImageReplacesTheFirstAndReleaseGivesTheBlockBack)
{
    const int32_t free_before = viewer->run_time.MaxAvail();
    ripshow::GetClipboardImage(*viewer, 0, 0, 7, 7);
    ripshow::GetClipboardImage(*viewer, 0, 0, 15, 4);
    EXPECT_EQ(viewer->clipboard.ClipboardSize, 46);
    // Only the 46 bytes of the new image are missing from the heap, so the first block's 38 bytes
    // were given back.
    EXPECT_EQ(viewer->run_time.MaxAvail(), free_before - 46);
    ripshow::ReleaseClipboard(*viewer);
    EXPECT_FALSE(viewer->clipboard.ClipboardHeld);
    EXPECT_EQ(viewer->run_time.MaxAvail(), free_before);
}

TEST_F(ClipboardTest, PutBeforeAnyGetDrawsNothingAndAfterOneDrawsTheSameImageEachTime)
{
    std::vector<uint8_t> before(machine->ega.Pixels(), machine->ega.Pixels() + 640 * 350);
    ripshow::PutClipboardImage(*viewer, 0, 0, graph::CopyPut);
    EXPECT_EQ(0, std::memcmp(before.data(), machine->ega.Pixels(), before.size()));

    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            machine->ega.SetPixel(100 + x, 50 + y, static_cast<uint8_t>((x + y) & 15));
        }
    }
    // Corners given the other way round describe the same region.
    ripshow::GetClipboardImage(*viewer, 107, 57, 100, 50);
    EXPECT_EQ(viewer->clipboard.ClipboardSize, 38);
    // The copies start 20 pixels apart, so the 8-pixel images do not overlap.
    for (int copy = 0; copy < 3; ++copy) {
        ripshow::PutClipboardImage(*viewer, 200 + 20 * copy, 60, graph::CopyPut);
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
