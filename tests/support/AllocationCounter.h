#pragma once

#include <cstddef>

namespace keld::test
{
/** Counts heap allocations (operator new of every form, malloc is not counted) made on the
    calling thread while an instance is alive. Instances may nest. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Allocations counted on this thread since this counter was made. */
    std::size_t count() const;

private:
    std::size_t startCount;
};
} // namespace keld::test
