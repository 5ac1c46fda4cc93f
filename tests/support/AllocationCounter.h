#pragma once

// Counts heap allocations made by the current thread while a ScopedAllocationCounter is alive.
// The test executable replaces the global operator new (AllocationCounter.cpp), so any
// allocation on the audio path inside a scope shows up in `count()`. Under AddressSanitizer or
// ThreadSanitizer the sanitizer's allocation hook counts instead, malloc included.
namespace testalloc
{
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    long count() const;

private:
    long startCount;
    bool wasCounting;
};
} // namespace testalloc
