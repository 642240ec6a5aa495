#pragma once

// Shared pieces of the fuzz programs: the seed corpus hook, invariant checks that stop the run
// with the input that broke them, and a small reader over the fuzzer's bytes.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace keld::fuzz
{
/** The seed inputs of this program. Every fuzz program defines it; when the environment holds
    KELD_FUZZ_WRITE_SEEDS=<folder>, the program writes them there (one file each) and exits. */
std::vector<juce::MemoryBlock> makeSeeds();

/** Stops the run as a crash (libFuzzer keeps the input), naming the broken invariant. */
[[noreturn]] void fail (const char* what);

inline void check (bool ok, const char* what)
{
    if (! ok)
        fail (what);
}

/** The bytes as a juce::String, as the program would ever hold them: valid UTF-8 is read as
    UTF-8; other bytes are each taken as one character (Latin-1), since a juce::String never holds
    broken UTF-8. */
juce::String textOf (const std::uint8_t* data, std::size_t size);

/** A seed made from text (no terminating zero). */
juce::MemoryBlock textSeed (const juce::String& text);

/** Reads the fuzzer's bytes front to back; past the end every read gives 0. */
class Input
{
public:
    Input (const std::uint8_t* d, std::size_t n) noexcept : data (d), size (n) {}

    bool empty() const noexcept { return pos >= size; }
    std::size_t remaining() const noexcept { return pos < size ? size - pos : 0; }

    std::uint8_t u8() noexcept { return pos < size ? data[pos++] : 0; }
    int u16() noexcept { const int lo = u8(); return lo | (u8() << 8); }
    bool flag() noexcept { return (u8() & 1) != 0; }

    /** A value in 0..n-1 (n at least 1). */
    int below (int n) noexcept { return n <= 256 ? u8() % n : u16() % n; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

/** A writer for the seeds of the byte-stream programs. */
struct Bytes
{
    std::vector<std::uint8_t> b;

    Bytes& u8 (int v) { b.push_back ((std::uint8_t) v); return *this; }
    Bytes& u16 (int v) { return u8 (v & 0xff).u8 ((v >> 8) & 0xff); }
    juce::MemoryBlock block() const { return { b.data(), b.size() }; }
};
} // namespace keld::fuzz
