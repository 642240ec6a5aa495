#pragma once

// Careful number readers for everything that comes from a saved state, a user preset or a
// sibling preset. JUCE reads the texts "nan" and "inf" as numbers and wraps integers on overflow;
// a damaged file must never put a non-finite or wrapped value into the parameters, the lanes or
// the clips, which the audio thread turns into array indices and sample offsets. And one careful
// writer, for files that must never be left half written.

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace keld::state
{
/** The number an attribute holds: nullopt when it is missing or does not read as a finite
    number ("nan", "inf", "1e999"). Text that is not a number reads 0, as the value tree reads it. */
std::optional<double> finiteNumber (const juce::var& value);

/** `text` read as C's atoi reads it: leading blanks, an optional sign, then the leading digits
    (0 when there are none). A value beyond the range of int is held at its end, never wrapped. */
int leadingInt (const juce::String& text);

/** An integer attribute: text as `leadingInt`, a number truncated toward zero (held to the range
    of int), `fallback` when the attribute is missing or not a finite number. */
int readInt (const juce::var& value, int fallback);

/** The root element of an XML text given as bytes: UTF-8 (a byte-order mark is skipped) or UTF-16
    with its byte-order mark. nullptr when the text does not parse, and for three texts the
    framework's XML reader cannot be given: UTF-8 that is not well formed (the reader steps over a
    character by its lead byte alone and would read past the end of a broken one), a processing
    instruction ("<?") past the prolog (the reader can loop on one for ever), and a text that
    does not close its root element (the reader takes one cut off inside the root's start tag,
    or inside any end tag, as a whole document holding what it read so far). */
std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, size_t size);

/** parseXmlText of a file's whole content; nullptr when it cannot be read. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);

/** Writes `text` as UTF-8 into a temporary file beside `file`, and only when every byte reached
    the disk replaces `file` with it. False when anything failed; `file` is then as it was. (The
    framework's file stream does not report a write that the disk cut short, so the written size
    is checked.) */
bool replaceFileWithText (const juce::File& file, const juce::String& text);

/** The XML inside a state blob (magic, length, text, as the framework's copyXmlToBinary writes
    it), read as getXmlFromBinary reads it but through parseXmlText. */
std::unique_ptr<juce::XmlElement> xmlFromBlob (const void* data, int sizeInBytes);
} // namespace keld::state
