// Tests of the pieces of a large task run at the same time.
#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

// Counting runs per index shows both a skipped piece and one run twice; a plain total could hide
// one behind the other.
TEST(Parallel, EveryPieceRunsOnce)
{
    EXPECT_GE(NParallel::Threads(), 1u);
    EXPECT_LE(NParallel::Threads(), 8u);
    for (std::size_t n : {0, 1, 3, 40}) {
        // Atomic, because pieces may increment from several threads at once.
        std::vector<std::atomic<int>> runs(n);
        NParallel::ForEach(n, [&](std::size_t k) { ++runs[k]; });
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_EQ(runs[k], 1) << "piece " << k << " of " << n;
    }
}

TEST(Parallel, TheFirstFaultIsThrownAfterEveryPieceEnded)
{
    std::vector<std::atomic<int>> runs(6);
    try {
        NParallel::ForEach(6, [&](std::size_t k) {
            ++runs[k];
            // Piece 2 must win even if piece 5 throws earlier: the lowest index decides, not time.
            if (k == 2 || k == 5)
                throw std::runtime_error("piece " + std::to_string(k));
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "piece 2");
    }
    for (const std::atomic<int>& r : runs)
        EXPECT_EQ(r, 1);
}
