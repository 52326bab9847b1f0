#include <cstring>

#include "dos_fixture.h"

namespace {

using HeapTest = DosTest;

TEST_F(HeapTest, DefaultHeapAndRealMemory)
{
    EXPECT_EQ(run_time->MaxAvail(), 400000);
    void* block = run_time->GetMem(65286);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 65286); // the block is real memory of that size
    EXPECT_EQ(run_time->MaxAvail(), 400000 - 65286);
    run_time->FreeMem(block, 65286);
    EXPECT_EQ(run_time->MaxAvail(), 400000);
}

TEST_F(HeapTest, MaxAvailIsTheLargestGap)
{
    run_time->SetHeapSize(1000);
    void* a = run_time->GetMem(100);
    void* b = run_time->GetMem(300);
    void* c = run_time->GetMem(200);
    void* d = run_time->GetMem(100);
    EXPECT_EQ(run_time->MaxAvail(), 300); // the end of the arena
    run_time->FreeMem(b, 300);
    EXPECT_EQ(run_time->MaxAvail(), 300); // a gap as large as the end
    run_time->FreeMem(c, 200);
    EXPECT_EQ(run_time->MaxAvail(), 500); // b and c merged
    // First fit: a 250-byte block goes into the gap, not at the end.
    void* e = run_time->GetMem(250);
    EXPECT_EQ(run_time->MaxAvail(), 300);
    void* f = run_time->GetMem(260);
    EXPECT_EQ(run_time->MaxAvail(), 250); // the rest of the gap: 500 - 250 = 250; the end is 40
    run_time->FreeMem(a, 100);
    run_time->FreeMem(d, 100);
    run_time->FreeMem(e, 250);
    run_time->FreeMem(f, 260);
    EXPECT_EQ(run_time->MaxAvail(), 1000);
}

TEST_F(HeapTest, NewImageMustFitBesideTheOldOne)
{
    // The viewer's rule: a block is taken only when smaller than the largest free gap.
    run_time->SetHeapSize(100000);
    void* old_image = run_time->GetMem(60000);
    EXPECT_EQ(run_time->MaxAvail(), 40000);
    EXPECT_FALSE(50000 < run_time->MaxAvail());
    run_time->FreeMem(old_image, 60000);
    EXPECT_TRUE(50000 < run_time->MaxAvail());
}

TEST_F(HeapTest, OverflowAndInvalidPointerAreRunTimeErrors)
{
    run_time->SetHeapSize(1000);
    EXPECT_EQ(ExitCodeOf([&] { run_time->GetMem(1001); }), 203);
    void* a = run_time->GetMem(10);
    int local = 0;
    EXPECT_EQ(ExitCodeOf([&] { run_time->FreeMem(&local, 10); }), 204);
    EXPECT_EQ(ExitCodeOf([&] { run_time->FreeMem(a, 11); }), 204);
    run_time->FreeMem(a, 10);
    EXPECT_EQ(ExitCodeOf([&] { run_time->FreeMem(a, 10); }), 204); // freed twice
    EXPECT_EQ(run_time->MaxAvail(), 1000);
}

TEST_F(HeapTest, ANewRunTimeHasTheDefaultHeap)
{
    run_time->SetHeapSize(5000);
    run_time->GetMem(1000);
    NewRunTime();
    EXPECT_EQ(run_time->MaxAvail(), 400000);
}

} // namespace
