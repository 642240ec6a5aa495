#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The C library's heap is replaced by thin wrappers that count each call made on a counting
// thread and hand it to the C library's own functions. operator new and delete of every form go
// through malloc and free (the C++ library's defaults), so they are counted here too, once.

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void __libc_free (void*);
void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
thread_local int countingDepth = 0;
thread_local std::size_t heapCalls = 0;

inline void counted() noexcept
{
    if (countingDepth > 0)
        ++heapCalls;
}

constexpr std::size_t pageSize = 4096;
} // namespace

extern "C"
{
void* malloc (std::size_t size) noexcept
{
    counted();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    counted();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size) noexcept
{
    counted();
    return __libc_realloc (p, size);
}

void free (void* p) noexcept
{
    if (p != nullptr)
        counted();
    __libc_free (p);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    counted();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    counted();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    counted();
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void* valloc (std::size_t size) noexcept
{
    counted();
    return __libc_memalign (pageSize, size);
}

void* pvalloc (std::size_t size) noexcept
{
    counted();
    return __libc_memalign (pageSize, (size + pageSize - 1) / pageSize * pageSize);
}
}

namespace keld::test
{
AllocationCounter::AllocationCounter() : startCount (heapCalls) { ++countingDepth; }
AllocationCounter::~AllocationCounter() { --countingDepth; }
std::size_t AllocationCounter::count() const { return heapCalls - startCount; }
} // namespace keld::test
