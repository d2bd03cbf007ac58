/*
 * Tests a byte budget shared by several holders, first through bare Reserve and Release calls,
 * then through reservation objects that give their bytes back when they end. The limits are small,
 * so the sums can be followed by hand. The closing tests cover threads competing for one budget
 * and the default limit taken from the environment.
 */
#include "base/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace velmora::base {
namespace {

TEST(MemoryBudget, ReservesUpToTheLimitAndGivesBack) {
    MemoryBudget budget(100);
    EXPECT_TRUE(budget.Reserve(60));
    EXPECT_FALSE(budget.Reserve(41));  // 101 would pass the limit; nothing taken
    EXPECT_EQ(budget.Used(), 60u);
    EXPECT_TRUE(budget.Reserve(40));  // exactly the limit
    EXPECT_FALSE(budget.Reserve(1));
    budget.Release(60);
    EXPECT_EQ(budget.Used(), 40u);
    // With 40 in use, 40 + UINT64_MAX wraps to 39 in 64 bits, which a plain comparison of the sum
    // with the limit would let through.
    EXPECT_FALSE(budget.Reserve(UINT64_MAX));  // no wrap-around past the limit
}

TEST(MemoryBudget, ReservationsReleaseWhenTheyEnd) {
    MemoryBudget budget(100);
    {
        BudgetReservation first(&budget, 70);
        EXPECT_TRUE(first.Held());
        BudgetReservation refused(&budget, 31);
        EXPECT_FALSE(refused.Held());
        EXPECT_EQ(budget.Used(), 70u);
        // The move passes the 70 bytes on without counting them again. All three objects end with
        // the block, yet 70 is given back just once.
        BudgetReservation moved = std::move(first);
        EXPECT_EQ(moved.Bytes(), 70u);
        EXPECT_EQ(budget.Used(), 70u);
    }
    EXPECT_EQ(budget.Used(), 0u);
    BudgetReservation unbudgeted(nullptr, UINT64_MAX);
    EXPECT_TRUE(unbudgeted.Held());
}

TEST(MemoryBudget, AReservationGrowsByTheDifferenceAndKeepsItsBudget) {
    MemoryBudget budget(100);
    MemoryBudget other(100);
    {
        BudgetReservation growing;
        EXPECT_TRUE(growing.GrowTo(&budget, 30));
        EXPECT_TRUE(growing.GrowTo(&other, 70));  // the budget it holds from is asked, not `other`
        EXPECT_EQ(budget.Used(), 70u);
        EXPECT_EQ(other.Used(), 0u);
        EXPECT_TRUE(growing.GrowTo(&budget, 50));  // never shrinks
        EXPECT_EQ(growing.Bytes(), 70u);
        EXPECT_FALSE(growing.GrowTo(&budget, 101));  // refused: unchanged
        EXPECT_EQ(growing.Bytes(), 70u);
        EXPECT_TRUE(growing.Held());
        EXPECT_EQ(budget.Used(), 70u);
        // Going from 70 to 100 asks for the missing 30 only; asking for the full 100 on top of the
        // 70 would make 170 and be refused.
        EXPECT_TRUE(growing.GrowTo(&budget, 100));
        EXPECT_EQ(budget.Used(), 100u);
    }
    EXPECT_EQ(budget.Used(), 0u);
    BudgetReservation unbudgeted;
    EXPECT_TRUE(unbudgeted.GrowTo(nullptr, UINT64_MAX));
}

TEST(MemoryBudget, ThePeakIsTheMostEverHeldAtOnce) {
    MemoryBudget budget(100);
    EXPECT_EQ(budget.Peak(), 0u);
    {
        BudgetReservation first(&budget, 40);
        BudgetReservation second(&budget, 25);
        BudgetReservation refused(&budget, 36);  // would pass the limit: not a peak
    }
    BudgetReservation third(&budget, 50);
    EXPECT_EQ(budget.Used(), 50u);
    // 40 + 25 gives 65; the later 50 stands alone, after those were returned, and does not raise
    // the peak.
    EXPECT_EQ(budget.Peak(), 65u);
}

TEST(MemoryBudget, ThreadsNeverTakeMoreThanTheLimit) {
    MemoryBudget budget(1000);
    std::vector<std::thread> threads;
    std::atomic<int> granted{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Eight threads ask for 56000 bytes in all, far beyond the limit, so the outcome is
            // the same in any interleaving: 142 grants make 994, and the 6 left are too few for
            // another 7.
            for (int i = 0; i < 1000; ++i) {
                if (budget.Reserve(7))
                    ++granted;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(granted.load(), 1000 / 7);
    EXPECT_EQ(budget.Used(), std::uint64_t(1000 / 7) * 7);
    EXPECT_EQ(budget.Peak(), std::uint64_t(1000 / 7) * 7);
}

TEST(MemoryBudget, DefaultLimitIsSettableInMebibytes) {
    setenv("VELMORA_MEMORY_BUDGET_MB", "3", 1);
    EXPECT_EQ(MemoryBudget::DefaultLimit(), 3u << 20);
    setenv("VELMORA_MEMORY_BUDGET_MB", "3x", 1);  // not a number: the physical-memory default
    EXPECT_NE(MemoryBudget::DefaultLimit(), 3u << 20);
    EXPECT_GT(MemoryBudget::DefaultLimit(), 0u);
    unsetenv("VELMORA_MEMORY_BUDGET_MB");
}

}  // namespace
}  // namespace velmora::base
