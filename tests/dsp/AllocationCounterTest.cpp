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

    // The storage must be seen to be used: clang may otherwise elide an allocation nobody reads.
    int* volatile storage = grown.data();
    static_cast<void> (storage);

    EXPECT_EQ (counter.count(), 1);
}
