#include "base/random.h"

#include <gtest/gtest.h>

namespace velmora::base {
namespace {

TEST(Random, MatchesTheCLibrarySequence) {
    // The first values of rand() after srand(1) on the authoring platform.
    CRandom random(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected)
        EXPECT_EQ(random.Next(), value);
}

TEST(Random, SeedReplaysAndStaysInRange) {
    CRandom random;
    random.Seed(12345);
    int first[100];
    for (int& v : first) {
        v = random.Next();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, CRandom::kRandMax);
    }
    random.Seed(12345);
    for (int v : first)
        EXPECT_EQ(random.Next(), v);
}

}  // namespace
}  // namespace velmora::base
