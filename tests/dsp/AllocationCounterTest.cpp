#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include <memory>
#include <vector>

TEST (AllocationCounter, SeesAllocationsInsideItsScopeOnly)
{
    auto before = std::make_unique<int> (1);
    testalloc::ScopedAllocationCounter counter;
    EXPECT_EQ (counter.count(), 0);
    std::vector<int> grown (100);
    EXPECT_EQ (counter.count(), 1);
}
