#pragma once

#include <cstddef>

namespace keld::test
{
/** Counts heap calls made on the calling thread while an instance is alive: every allocation,
    reallocation and release, whichever way it is asked for (operator new and delete of every
    form, malloc, calloc, realloc, free and the aligned forms), so that a container growing with
    realloc counts as surely as a new. Releasing a null pointer does nothing and is not counted.
    Instances may nest. In a build under AddressSanitizer or ThreadSanitizer the sanitizer owns
    the heap and the calls are counted through its allocator hooks, which see each of these calls
    too (the program says so at start). */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Heap calls counted on this thread since this counter was made. */
    std::size_t count() const;

    /** The calls one realloc of a block into a new size counts as: one where the C library's heap
        is counted, two (an allocation and a release) under a sanitizer. */
    static std::size_t callsPerRealloc();

private:
    std::size_t startCount;
};
} // namespace keld::test
