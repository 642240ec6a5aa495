// The tests' heap-call counter: whatever way the heap is asked, a call on the counting thread is
// counted, so a buffer that grows by realloc on the audio thread fails a no-allocation test.

#include "support/AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Called through volatile pointers, so that the compiler can neither see through nor remove the
// calls (a malloc followed by its free may otherwise vanish).
void* (*volatile callMalloc) (std::size_t) = std::malloc;
void* (*volatile callCalloc) (std::size_t, std::size_t) = std::calloc;
void* (*volatile callRealloc) (void*, std::size_t) = std::realloc;
void (*volatile callFree) (void*) = std::free;
void* (*volatile callNew) (std::size_t) = &::operator new;
void (*volatile callDelete) (void*) noexcept = &::operator delete;
void* (*volatile callNewArray) (std::size_t) = &::operator new[];
void (*volatile callDeleteArray) (void*) noexcept = &::operator delete[];
void* (*volatile callAlignedNew) (std::size_t, std::align_val_t) = &::operator new;
void (*volatile callAlignedDelete) (void*, std::align_val_t) noexcept = &::operator delete;

TEST (AllocationCounter, CountsEveryKindOfHeapCall)
{
    const auto perRealloc = keld::test::AllocationCounter::callsPerRealloc();
    const struct
    {
        const char* name;
        std::function<void()> act;
        std::size_t calls;
    } cases[] = {
        { "malloc and free", [] { callFree (callMalloc (100)); }, 2 },
        { "calloc and free", [] { callFree (callCalloc (10, 10)); }, 2 },
        { "malloc, realloc and free", [] { callFree (callRealloc (callMalloc (16), 100000)); }, 2 + perRealloc },
        { "realloc of nothing is an allocation", [] { callFree (callRealloc (nullptr, 64)); }, 2 },
        { "free of nothing is no heap call", [] { callFree (nullptr); }, 0 },
        { "operator new and delete", [] { callDelete (callNew (24)); }, 2 },
        { "operator new[] and delete[]", [] { callDeleteArray (callNewArray (4000)); }, 2 },
        { "aligned operator new and delete", [] { callAlignedDelete (callAlignedNew (64, std::align_val_t { 64 }), std::align_val_t { 64 }); }, 2 },
        { "a vector made and dropped", []
          {
              std::vector<int> v;
              v.reserve (100);
          }, 2 },
        { "HeapBlock grown", []
          {
              juce::HeapBlock<char> block (16);
              block.realloc (1 << 20);
          }, 2 + perRealloc },
    };

    for (const auto& c : cases)
    {
        keld::test::AllocationCounter counter;
        c.act();
        EXPECT_EQ (counter.count(), c.calls) << c.name;
    }
}

TEST (AllocationCounter, AMidiBufferGrowingPastItsRoomIsCounted)
{
    juce::MidiBuffer buffer;
    buffer.ensureSize (64);
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);

    {
        keld::test::AllocationCounter counter;
        for (int i = 0; i < 7; ++i) // 7 events of 9 bytes fit in 64
            buffer.addEvent (note, i);
        buffer.clear();
        EXPECT_EQ (counter.count(), 0u);
    }
    {
        keld::test::AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            buffer.addEvent (note, i);
        EXPECT_GT (counter.count(), 0u) << "the buffer grew by realloc";
    }
}

TEST (AllocationCounter, CountsOnlyItsOwnThreadAndNests)
{
    keld::test::AllocationCounter outer;
    std::thread other ([] { callFree (callMalloc (32)); });
    other.join();
    // Starting and joining a thread may itself use the heap on this thread: measure from here.
    const auto before = outer.count();
    {
        keld::test::AllocationCounter inner;
        callFree (callMalloc (32));
        EXPECT_EQ (inner.count(), 2u);
    }
    callFree (callMalloc (32));
    EXPECT_EQ (outer.count() - before, 4u);
}
} // namespace
