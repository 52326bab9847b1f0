#include <cstring>

#include "dos_fixture.h"

namespace {

using HeapTest = DosTest;

TEST_F(HeapTest, DefaultHeapAndRealMemory)
{
    EXPECT_EQ(dos::MaxAvail(), 400000);
    void* block = dos::GetMem(65286);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 65286); // the block is real memory of that size
    EXPECT_EQ(dos::MaxAvail(), 400000 - 65286);
    dos::FreeMem(block, 65286);
    EXPECT_EQ(dos::MaxAvail(), 400000);
}

TEST_F(HeapTest, MaxAvailIsTheLargestGap)
{
    dos::SetHeapSize(1000);
    void* a = dos::GetMem(100);
    void* b = dos::GetMem(300);
    void* c = dos::GetMem(200);
    void* d = dos::GetMem(100);
    EXPECT_EQ(dos::MaxAvail(), 300); // the end of the arena
    dos::FreeMem(b, 300);
    EXPECT_EQ(dos::MaxAvail(), 300); // a gap as large as the end
    dos::FreeMem(c, 200);
    EXPECT_EQ(dos::MaxAvail(), 500); // b and c merged
    // First fit: a 250-byte block goes into the gap, not at the end.
    void* e = dos::GetMem(250);
    EXPECT_EQ(dos::MaxAvail(), 300);
    void* f = dos::GetMem(260);
    EXPECT_EQ(dos::MaxAvail(), 250); // the rest of the gap: 500 - 250 = 250; the end is 40
    dos::FreeMem(a, 100);
    dos::FreeMem(d, 100);
    dos::FreeMem(e, 250);
    dos::FreeMem(f, 260);
    EXPECT_EQ(dos::MaxAvail(), 1000);
}

TEST_F(HeapTest, NewImageMustFitBesideTheOldOne)
{
    // The viewer's rule: a block is taken only when smaller than the largest free gap.
    dos::SetHeapSize(100000);
    void* old_image = dos::GetMem(60000);
    EXPECT_EQ(dos::MaxAvail(), 40000);
    EXPECT_FALSE(50000 < dos::MaxAvail());
    dos::FreeMem(old_image, 60000);
    EXPECT_TRUE(50000 < dos::MaxAvail());
}

TEST_F(HeapTest, OverflowAndInvalidPointerAreRunTimeErrors)
{
    dos::SetHeapSize(1000);
    EXPECT_EQ(ExitCodeOf([] { dos::GetMem(1001); }), 203);
    void* a = dos::GetMem(10);
    int local = 0;
    EXPECT_EQ(ExitCodeOf([&] { dos::FreeMem(&local, 10); }), 204);
    EXPECT_EQ(ExitCodeOf([&] { dos::FreeMem(a, 11); }), 204);
    dos::FreeMem(a, 10);
    EXPECT_EQ(ExitCodeOf([&] { dos::FreeMem(a, 10); }), 204); // freed twice
    EXPECT_EQ(dos::MaxAvail(), 1000);
}

TEST_F(HeapTest, ResetRunTimeGivesBackTheDefaultHeap)
{
    dos::SetHeapSize(5000);
    dos::GetMem(1000);
    dos::ResetRunTime();
    EXPECT_EQ(dos::MaxAvail(), 400000);
}

} // namespace
