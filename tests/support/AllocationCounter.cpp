#include "support/AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// AddressSanitizer and ThreadSanitizer bring their own allocator and operator new. Replacing
// operator new there would route every allocation through plain malloc and free and cost
// AddressSanitizer its new/delete mismatch checks, so sanitized builds count through the
// sanitizer's allocation hook instead. The hook sees every heap allocation, malloc included;
// the replaced operator new of the normal build sees operator new only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define MIROVEL_COUNT_THROUGH_SANITIZER_HOOK 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define MIROVEL_COUNT_THROUGH_SANITIZER_HOOK 1
 #endif
#endif

namespace
{
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;

void noteAllocation()
{
    if (countingAllocations)
        ++allocationCount;
}
} // namespace

#ifdef MIROVEL_COUNT_THROUGH_SANITIZER_HOOK

// The sanitizer runtimes' hook interface (declared here because GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
void countAllocation (const volatile void*, std::size_t)
{
    noteAllocation();
}
void ignoreFree (const volatile void*) {}

// Hooks must be installed before other threads start: static initialisation runs on the main
// thread before main().
const bool allocationHookInstalled = __sanitizer_install_malloc_and_free_hooks (countAllocation, ignoreFree) != 0;

void requireAllocationHook()
{
    // A counter that silently counted nothing would let every allocation test pass.
    if (! allocationHookInstalled)
        std::abort();
}
} // namespace

#else

namespace
{
void requireAllocationHook() {}

void* allocate (std::size_t size)
{
    noteAllocation();

    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* memory = std::aligned_alloc (align, rounded))
        return memory;

    throw std::bad_alloc();
}
} // namespace

// <new> declares the sized forms only where sized deallocation is on (GCC's default, not
// Clang's); elsewhere they are declared here, so that they replace the same global functions.
 #if ! defined(__cpp_sized_deallocation)
void operator delete (void* memory, std::size_t) noexcept;
void operator delete[] (void* memory, std::size_t) noexcept;
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept;
 #endif

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void operator delete (void* memory) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}
void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
void operator delete (void* memory, std::align_val_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::align_val_t) noexcept
{
    std::free (memory);
}
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free (memory);
}

#endif

namespace testalloc
{
ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocationCount), wasCounting (countingAllocations)
{
    requireAllocationHook();
    countingAllocations = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    countingAllocations = wasCounting;
}

long ScopedAllocationCounter::count() const
{
    return allocationCount - startCount;
}
} // namespace testalloc
