/*
 * Holds the out-of-line helpers the fuzz headers declare, plus libFuzzer's start-up hook, which,
 * when KELD_FUZZ_WRITE_SEEDS names a folder, writes makeSeeds() there and ends the process before
 * any input is run.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace keld::fuzz
{
void fail (const char* what)
{
    std::fprintf (stderr, "\n== invariant broken: %s\n", what);
    std::fflush (stderr);
    // abort() ends the run as a crash, so libFuzzer keeps the input that broke the invariant.
    std::abort();
}

juce::String textOf (const std::uint8_t* data, std::size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    if (juce::CharPointer_UTF8::isValidString (chars, (int) size))
        return juce::String::fromUTF8 (chars, (int) size);

    // Not valid UTF-8: each nonzero byte becomes one code point 0..255. Zero bytes are dropped
    // because the UTF-32 text is read only up to its first zero.
    std::u32string wide;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != 0)
            wide.push_back ((char32_t) data[i]);
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (wide.c_str())));
}

juce::MemoryBlock textSeed (const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes() counts the terminating zero, so one less leaves it out.
    return { utf8.getAddress(), utf8.sizeInBytes() - 1 };
}
} // namespace keld::fuzz

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("KELD_FUZZ_WRITE_SEEDS"))
    {
        const juce::File dir (juce::String::fromUTF8 (folder));
        dir.createDirectory();
        const auto seeds = keld::fuzz::makeSeeds();
        for (size_t i = 0; i < seeds.size(); ++i)
            dir.getChildFile ("seed-" + juce::String (i).paddedLeft ('0', 3))
                .replaceWithData (seeds[i].getData(), seeds[i].getSize());
        std::printf ("%d seeds written to %s\n", (int) seeds.size(), folder);
        std::fflush (stdout);
        // _Exit skips static destructors and the fuzzing loop.
        std::_Exit (0);
    }
    return 0;
}
