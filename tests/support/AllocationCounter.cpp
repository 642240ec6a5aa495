#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// Two ways of seeing every heap call, chosen by the build:
// - the usual build replaces the C library's heap functions with thin wrappers that count each
//   call made on a counting thread and hand it to the C library's own functions; operator new and
//   delete of every form go through malloc and free (the C++ library's defaults), so they are
//   counted there too, once;
// - a build under AddressSanitizer or ThreadSanitizer must leave the heap to the sanitizer (it
//   replaces malloc and operator new itself, and a program that takes them from it crashes at
//   start), so the counter listens to the sanitizer's allocator hooks instead, which it calls for
//   every allocation and release, whichever way they were asked for.

#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define KELD_HEAP_OWNED_BY_SANITIZER 1
    #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define KELD_HEAP_OWNED_BY_SANITIZER 1
#endif

namespace
{
thread_local int countingDepth = 0;
thread_local std::size_t heapCalls = 0;

inline void counted() noexcept
{
    if (countingDepth > 0)
        ++heapCalls;
}
} // namespace

#if KELD_HEAP_OWNED_BY_SANITIZER

// The sanitizers' own interface (compiler-rt's allocator_interface.h, which GCC does not ship).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
void countAllocation (const volatile void*, std::size_t) { counted(); }
void countRelease (const volatile void*) { counted(); }

struct SanitizerHooks
{
    SanitizerHooks()
    {
        __sanitizer_install_malloc_and_free_hooks (countAllocation, countRelease);
        std::fputs ("[ COUNTER  ] built under a sanitizer: heap calls are counted through its allocator hooks "
                    "(a realloc counts as an allocation and a release)\n",
                    stdout);
    }
};

const SanitizerHooks sanitizerHooks;
} // namespace

namespace keld::test
{
std::size_t AllocationCounter::callsPerRealloc() { return 2; }
} // namespace keld::test

#else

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
std::size_t AllocationCounter::callsPerRealloc() { return 1; }
} // namespace keld::test

#endif

namespace keld::test
{
AllocationCounter::AllocationCounter() : startCount (heapCalls) { ++countingDepth; }
AllocationCounter::~AllocationCounter() { --countingDepth; }
std::size_t AllocationCounter::count() const { return heapCalls - startCount; }
} // namespace keld::test
