/*
 * Holds the factory presets as written text and turns them into Preset objects. Each text is a
 * name, a list of "id=value" pairs separated by semicolons, and an optional town of four chords
 * separated by slashes. readValues and readTown parse and check that text: readValues writes each
 * pair that passes even when others fail, while readTown replaces the town only when all of it
 * passes. readErrors runs both readers over every preset against throwaway targets and gathers the
 * messages. build starts each preset from default rows and default material, applies the readers
 * and reports any slip; getFactoryPresets builds that list once and returns the same vector
 * afterwards.
 */
#include "tower/FactoryPresets.h"

#include <charconv>
#include <string>
#include <string_view>
#include <utility>

namespace keld::tarn
{
namespace factory
{
namespace
{
// The 40 factory presets. Each lists, in row order, the rows whose value differs from the
// table default; every other row keeps its default. No preset touches LATCH, TOWN, THRU,
// CALL KEYS, RINGER A, the ringers' CHANNEL, REVERSE and RE-KEY, INSTRUMENT, or ringer D's
// METHOD, OCTAVE, SHIFT, PULSES, STEPS, ROTATE and STRUM. A town replaces the default town;
// nullptr keeps it.
const std::array<PresetText, numFactoryPresets> texts { {
    { "INIT",
      "",
      nullptr },
    { "Plain Bob at Dusk",
      "weight=0.5; rA_gate=0.7; rB_on=on; rB_method=FIRE; rB_card=BASKET; rB_rate=1/2; rB_gate=1.2; rB_velocity=64; rB_shift=0",
      nullptr },
    { "Grandsire Over the Square",
      "key=D; scale=DORIAN; colour=0.5; bells=7; spread=0.5; rA_method=GRANDSIRE; rA_card=TWILL; rA_gate=0.5; rA_velocity=92; rA_shift=1; rB_on=on; rB_card=SATIN; rB_gate=1; rB_velocity=76; rB_shift=2",
      "50 53 57 60 / 55 59 62 65 / 48 52 55 59 / 57 60 64 67" },
    { "Glass Additive",
      "key=E; colour=0; rA_method=ADD; rA_gate=0.45; rA_velocity=90; rB_on=on; rB_method=SHED; rB_card=PLAIN; rB_rate=1/16; rB_octave=1; rB_gate=0.3; rB_velocity=70; rB_shift=0",
      "52 55 59 / 48 52 55 / 50 54 57 / 47 50 54" },
    { "Four Ropes",
      "colour=0.62; bells=7; human=0.25; rA_octave=1; rA_gate=0.4; rA_velocity=88; rB_on=on; rB_octave=0; rB_gate=0.8; rB_velocity=80; rC_on=on; rC_card=DIAMOND; rC_rate=1/16T; rC_octave=2; rC_gate=0.3; rC_velocity=66; rC_shift=3; rD_on=on; rD_card=SATIN; rD_rate=1/4; rD_gate=1.4; rD_velocity=60",
      nullptr },
    { "Fired Chords",
      "input=CHORD; colour=0.66; bells=5; spread=0.6; rA_method=FIRE; rA_card=BROKEN TWILL; rA_rate=1/8; rA_gate=0.9; rA_velocity=92; rA_strum=0.35",
      nullptr },
    { "Satin Rain",
      "key=G; scale=MAJOR; colour=0.38; bells=8; spread=0.7; human=0.3; rA_method=MIRROR; rA_card=SATIN; rA_rate=1/16T; rA_octave=1; rA_gate=0.35; rA_velocity=80; rA_shift=2; rB_on=on; rB_method=BOB; rB_card=LACE; rB_rate=1/16; rB_octave=0; rB_gate=0.5; rB_velocity=72",
      "55 59 62 / 52 55 59 / 48 52 55 / 50 54 57" },
    { "Houndstooth Engine",
      "scale=PHRYGIAN; colour=0.1; bells=5; weight=0.1; rA_card=HOUNDSTOOTH; rA_gate=0.3; rA_velocity=104; rA_shift=1; rB_on=on; rB_method=ROUNDS; rB_card=EUCLID; rB_rate=1/16; rB_gate=0.25; rB_velocity=90; rB_shift=0; rB_steps=13",
      "57 60 64 / 58 62 65 / 57 60 64 / 55 58 62" },
    { "Cold Tenor",
      "key=C#; bells=4; low=33; gap=on; weight=1; rA_method=HUNT; rA_card=BASKET; rA_rate=1/8; rA_octave=-1; rA_gate=1.6; rA_velocity=84",
      "49 52 56 / 45 49 52 / 52 56 59 / 44 47 51" },
    { "Night Shed",
      "key=F; scale=DORIAN; colour=0.8; spread=0.4; swing=0.2; rA_method=SHED; rA_card=BIRDSEYE; rA_velocity=86; rB_on=on; rB_card=PLAIN; rB_rate=1/4; rB_octave=-2; rB_gate=2; rB_velocity=58; rB_shift=0",
      nullptr },
    { "Monksbelt",
      "colour=0.45; bells=7; rA_method=GRANDSIRE; rA_card=MONKSBELT; rA_rate=1/16T; rA_gate=0.35; rA_velocity=90; rA_shift=1; rB_on=on; rB_method=FIRE; rB_card=HERRINGBONE; rB_gate=0.7; rB_velocity=66; rB_shift=0",
      nullptr },
    { "Mirror Well",
      "key=C; scale=LYDIAN; colour=0.3; spread=0.8; human=0.2; rA_method=MIRROR; rA_rate=1/16T; rA_octave=1; rA_gate=0.5; rA_velocity=82; rB_on=on; rB_method=MIRROR; rB_rate=1/8T; rB_octave=0; rB_velocity=70",
      "48 52 55 59 / 50 54 57 60 / 52 55 59 62 / 50 54 57 60" },
    { "Fog Peal",
      "key=A#; colour=0.7; bells=8; spread=0.5; swing=0.15; weight=0.8; rA_card=LACE; rA_rate=1/8; rA_gate=1.4; rA_velocity=80; rB_on=on; rB_method=GRANDSIRE; rB_card=SATIN; rB_rate=1/16; rB_octave=1; rB_gate=0.6; rB_velocity=64; rB_shift=3",
      "58 61 65 / 54 58 61 / 51 54 58 / 53 56 60" },
    { "Open Handstroke",
      "gap=on; human=0.35; weight=0.6; rA_rate=1/8; rA_gate=0.8; rA_velocity=94",
      nullptr },
    { "Bob Course",
      "weight=0.4; rA_velocity=94; touch=BOB EVERY LEAD",
      nullptr },
    { "The Long Walk",
      "key=D; scale=DORIAN; colour=0.45; bells=8; spread=0.4; rA_method=GRANDSIRE; rA_card=TWILL; rA_gate=0.5; rA_velocity=90; rA_shift=1; rB_on=on; rB_method=FIRE; rB_card=SATIN; rB_rate=1/4; rB_gate=1.2; rB_velocity=62; rB_shift=0; touch=THE LONG WALK",
      "50 53 57 60 / 46 50 53 57 / 48 52 55 59 / 45 48 52 55" },
    { "Dawn to Dusk",
      "colour=0.2; bells=7; rA_gate=0.45; rA_velocity=90; rB_on=on; rB_velocity=78; rC_on=on; rC_card=LACE; rC_rate=1/16T; rC_gate=0.3; rC_velocity=66; rD_on=on; rD_gate=1.5; rD_velocity=60; dayOn=on; dayDepth=0.85",
      nullptr },
    { "One Day in Fog",
      "key=A#; bells=8; swing=0.12; weight=0.9; rA_method=MIRROR; rA_card=SATIN; rA_gate=1.2; rA_velocity=80; rA_shift=2; rB_on=on; rB_method=BOB; rB_card=LACE; rB_gate=1.6; rB_velocity=64; rC_on=on; rC_method=FIRE; rC_card=BIRDSEYE; rC_rate=1/4; rC_octave=-1; rC_gate=2; rC_velocity=56; rC_shift=0; dayOn=on; dayBars=64 BARS; dayDepth=1",
      "58 61 65 / 54 58 61 / 51 54 58 / 53 56 60" },
    { "Long Day",
      "key=G; scale=MIXOLYDIAN; bells=7; rA_card=BROKEN TWILL; rA_gate=0.5; rA_velocity=88; rA_shift=1; rB_on=on; rB_method=GRANDSIRE; rB_card=DIAMOND; rB_rate=1/16T; rB_octave=1; rB_gate=0.35; rB_velocity=70; rB_shift=3; rC_on=on; rC_method=HUNT; rC_card=PLAIN; rC_rate=1/4; rC_octave=-1; rC_gate=1.4; rC_velocity=60; rC_shift=0; touch=TWO PLAIN, A BOB; dayOn=on; dayBars=128 BARS; dayDepth=0.75",
      "55 59 62 / 53 57 60 / 48 52 55 / 55 59 62" },
    { "Cold Morning",
      "key=E; scale=PHRYGIAN; bells=5; weight=0.2; rA_method=HUNT; rA_card=HOUNDSTOOTH; rA_gate=0.35; rA_shift=1; rB_on=on; rB_method=FIRE; rB_card=SATIN; rB_gate=0.8; rB_velocity=70; rB_shift=0; dayOn=on; dayBars=16 BARS; dayDepth=0.9",
      "52 55 59 / 53 57 60 / 52 55 59 / 50 53 57" },
    { "True Thirds",
      "input=CHORD; colour=0.5; bells=5; rA_method=FIRE; rA_card=BROKEN TWILL; rA_rate=1/8; rA_gate=1.1; rA_velocity=90; rA_strum=0.25; rB_on=on; rB_method=MIRROR; rB_rate=1/16; rB_octave=1; rB_gate=0.4; rB_velocity=72; tuning=JUST; mpe=on",
      nullptr },
    { "Bell Partials",
      "input=BELL; bells=7; weight=1; rA_method=FIRE; rA_card=SATIN; rA_rate=1/4; rA_gate=1.8; rA_velocity=92; rA_strum=0.15; rB_on=on; rB_method=MIRROR; rB_card=LACE; rB_rate=1/16; rB_octave=0; rB_gate=0.5; rB_velocity=70",
      nullptr },
    { "Iron Bell",
      "input=BELL; bells=5; gap=on; human=0.25; weight=1; rA_method=HUNT; rA_card=BASKET; rA_rate=1/8; rA_octave=-1; rA_gate=1.4",
      nullptr },
    { "Just Bells",
      "input=BELL; bells=7; weight=0.8; rA_method=GRANDSIRE; rA_gate=0.9; rA_velocity=88; rB_on=on; rB_method=FIRE; rB_card=SATIN; rB_rate=1/2; rB_gate=2; rB_velocity=60; rB_shift=0; tuning=JUST; mpe=on",
      nullptr },
    { "Woven Doubles",
      "bells=5; spread=0.6; rA_card=TWILL; rA_gate=0.45; rA_velocity=90; rA_shift=1; rB_on=on; rB_method=BOB; rB_rate=1/16; rB_octave=1; rB_gate=0.35; rB_velocity=76; rB_shift=2; touch=TWO PLAIN, A BOB",
      nullptr },
    { "Singles at Night",
      "key=B; colour=0.7; weight=0.7; rA_card=SATIN; rA_gate=0.8; rA_velocity=84; rA_shift=2; rB_on=on; rB_card=PLAIN; rB_rate=1/4; rB_octave=-2; rB_gate=2; rB_velocity=58; rB_shift=0; touch=SINGLES",
      "59 62 66 / 55 59 62 / 52 55 59 / 54 57 61" },
    { "Handstroke Touch",
      "gap=on; human=0.3; weight=0.5; rA_rate=1/8; rA_gate=0.8; rA_velocity=94; touch=BOB, SINGLE",
      nullptr },
    { "Night Watch",
      "key=D; scale=DORIAN; colour=0.62; bells=7; rA_method=SHED; rA_card=LACE; rA_rate=1/8; rA_gate=1.3; rA_velocity=78; rB_on=on; rB_method=GRANDSIRE; rB_card=SATIN; rB_rate=1/16; rB_octave=1; rB_gate=0.5; rB_velocity=64; rB_shift=3; rC_on=on; rC_method=FIRE; rC_card=BASKET; rC_rate=1/2; rC_octave=-1; rC_gate=2; rC_velocity=52; rC_shift=0; touch=BOB BOB SINGLE; dayOn=on; dayDepth=0.6",
      "50 53 57 / 48 52 55 / 46 50 53 / 45 48 52" },
    { "Clear Signal",
      "colour=0.4; bells=4; tempo=128; human=0; weight=0; rA_method=ROUNDS; rA_octave=1; rA_gate=0.3; rA_velocity=100; rB_on=on; rB_method=ROUNDS; rB_card=EUCLID; rB_rate=1/16; rB_gate=0.35; rB_velocity=112; rB_shift=0; rB_pulses=3; rC_on=on; rC_method=FIRE; rC_card=LACE; rC_rate=1/8; rC_octave=0; rC_gate=0.25; rC_velocity=84; rC_shift=0",
      "57 60 64 67 / 57 60 64 67 / 53 57 60 64 / 55 59 62 65" },
    { "Motor City Grid",
      "key=C; colour=0.2; bells=4; tempo=126; human=0; weight=0; rA_method=HUNT; rA_card=HOUNDSTOOTH; rA_octave=1; rA_gate=0.25; rB_on=on; rB_method=ROUNDS; rB_card=EUCLID; rB_rate=1/16; rB_gate=0.3; rB_velocity=116; rB_shift=0; rB_steps=16; rB_rotate=2; rC_on=on; rC_method=FIRE; rC_card=BIRDSEYE; rC_rate=1/8; rC_octave=0; rC_gate=0.2; rC_velocity=80; rC_shift=0",
      "48 51 55 / 48 51 55 / 44 48 51 / 46 50 53" },
    { "Cosmic Freeway",
      "key=E; scale=DORIAN; colour=0.55; bells=5; spread=0.5; tempo=124; human=0; weight=0; rA_method=MIRROR; rA_card=BROKEN TWILL; rA_octave=1; rA_gate=0.3; rA_velocity=92; rB_on=on; rB_card=BASKET; rB_rate=1/16; rB_gate=0.4; rB_velocity=110; rB_shift=0; rC_on=on; rC_method=FIRE; rC_rate=1/4; rC_octave=0; rC_gate=1.6; rC_velocity=64; rC_shift=0",
      "52 55 59 62 / 50 54 57 / 52 55 59 62 / 48 52 55" },
    { "Back Alley Circuit",
      "key=F#; scale=PHRYGIAN; colour=0.1; bells=4; tempo=130; human=0; weight=0; rA_card=HERRINGBONE; rA_gate=0.2; rA_velocity=98; rA_shift=1; rB_on=on; rB_method=ROUNDS; rB_card=EUCLID; rB_rate=1/16; rB_gate=0.3; rB_velocity=118; rB_shift=0; rB_pulses=7; rB_steps=16",
      "54 57 61 / 55 59 62 / 54 57 61 / 52 55 59" },
    { "Continental Rails",
      "key=E; scale=HARMONIC MINOR; colour=0.3; bells=4; spread=0.4; human=0; weight=0; rA_method=ROUNDS; rA_card=BASKET; rA_rate=1/8T; rA_octave=-1; rA_gate=0.35; rA_velocity=108; rB_on=on; rB_card=PLAIN; rB_octave=1; rB_gate=0.5; rB_velocity=80; rB_shift=0; rC_on=on; rC_method=FIRE; rC_rate=1/2; rC_octave=0; rC_gate=1.8; rC_velocity=62; rC_shift=0",
      "52 55 59 / 52 55 59 / 48 52 55 / 47 51 54" },
    { "Counting Machine",
      "key=C; colour=0.5; bells=4; human=0; weight=0; rA_method=ROUNDS; rA_card=EUCLID; rA_gate=0.2; rA_velocity=104; rA_steps=13; rB_on=on; rB_method=ROUNDS; rB_card=EUCLID; rB_rate=1/16; rB_gate=0.25; rB_velocity=116; rB_shift=0; rB_pulses=3; rC_on=on; rC_method=MIRROR; rC_card=EUCLID; rC_octave=2; rC_gate=0.15; rC_shift=0; rC_pulses=4; rC_steps=11; rC_rotate=3",
      "48 51 55 58 / 48 51 55 58 / 53 56 60 63 / 48 51 55 58" },
    { "Neon Glass",
      "key=C; scale=LYDIAN; colour=0.6; bells=5; spread=0.6; tempo=118; human=0; weight=0; rA_method=MIRROR; rA_card=SATIN; rA_rate=1/8; rA_octave=1; rA_velocity=84; rB_on=on; rB_method=ROUNDS; rB_card=PLAIN; rB_rate=1/16; rB_octave=2; rB_gate=0.2; rB_velocity=66; rB_shift=0; rC_on=on; rC_method=HUNT; rC_card=PLAIN; rC_rate=1/4; rC_octave=-1; rC_gate=1.2; rC_velocity=88; rC_shift=0",
      "48 52 55 59 / 50 54 57 / 48 52 55 59 / 52 55 59" },
    { "Robot Workshop",
      "key=D; colour=0; bells=3; tempo=116; human=0; weight=0; rA_method=HUNT; rA_octave=-1; rA_gate=0.3; rA_velocity=112; rB_on=on; rB_method=ROUNDS; rB_card=BASKET; rB_octave=1; rB_gate=0.3; rB_velocity=90; rB_shift=0; rC_on=on; rC_method=FIRE; rC_card=HERRINGBONE; rC_octave=0; rC_gate=0.15; rC_velocity=78; rC_shift=0",
      "50 53 57 / 50 53 57 / 46 50 53 / 48 52 55" },
    { "Data Room",
      "key=G; colour=0.35; bells=5; tempo=130; human=0; weight=0; rA_gate=0.2; rB_on=on; rB_method=SHED; rB_rate=1/16; rB_octave=1; rB_gate=0.2; rB_velocity=76; rC_on=on; rC_method=ROUNDS; rC_card=EUCLID; rC_rate=1/8; rC_octave=-1; rC_velocity=110; rC_shift=0; rC_pulses=3; rC_steps=4; touch=BOB EVERY LEAD",
      "55 58 62 / 51 55 58 / 53 57 60 / 55 58 62" },
    { "Grand Tour Cycle",
      "key=F; scale=DORIAN; colour=0.45; bells=4; tempo=120; human=0; weight=0; rA_method=HUNT; rA_octave=-1; rA_gate=0.35; rA_velocity=110; rB_on=on; rB_method=MIRROR; rB_card=BROKEN TWILL; rB_octave=1; rB_gate=0.45; rB_velocity=86; rB_shift=0; rC_on=on; rC_method=FIRE; rC_card=BASKET; rC_rate=1/4; rC_octave=0; rC_gate=0.3; rC_velocity=74; rC_shift=0",
      "53 56 60 63 / 46 50 53 / 53 56 60 63 / 51 55 58" },
    { "Radio Beacon",
      "key=C; scale=HARMONIC MINOR; colour=0.3; bells=4; spread=0.7; tempo=92; human=0; weight=0; rA_method=ROUNDS; rA_card=EUCLID; rA_octave=1; rA_gate=0.15; rA_velocity=92; rA_pulses=3; rA_steps=16; rA_rotate=1; rB_on=on; rB_method=FIRE; rB_card=PLAIN; rB_rate=1/2; rB_gate=1.9; rB_velocity=60; rB_shift=0",
      "48 51 55 / 44 48 51 / 41 44 48 / 43 47 50" },
    { "Night Autobahn",
      "key=F; scale=MAJOR; bells=4; tempo=104; human=0; weight=0; rA_method=ROUNDS; rA_rate=1/8; rA_velocity=88; rB_on=on; rB_card=SATIN; rB_rate=1/4; rB_velocity=96; rB_shift=0; rC_on=on; rC_method=MIRROR; rC_card=LACE; rC_octave=2; rC_gate=0.2; rC_velocity=58; rC_shift=0",
      "53 57 60 / 48 52 55 / 46 50 53 / 53 57 60" },
} };

// Strips spaces, tabs, newlines and carriage returns from both ends, e.g. "  key=D " gives
// "key=D"; an all-blank view comes back empty. The result points into the caller's characters, so
// it lives only as long as they do.
std::string_view trim (std::string_view s)
{
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };

    while (! s.empty() && isSpace (s.front()))
        s.remove_prefix (1);
    while (! s.empty() && isSpace (s.back()))
        s.remove_suffix (1);

    return s;
}

// Uses the view's size rather than a terminator, because the pieces made by split point into the
// middle of a longer text and are not null-terminated.
juce::String str (std::string_view s)
{
    return juce::String (s.data(), s.size());
}

/** The pieces of `s` between the separators, trimmed. An empty `s` gives no pieces. */
std::vector<std::string_view> split (std::string_view s, char separator)
{
    std::vector<std::string_view> pieces;

    // An all-blank text gives no pieces rather than one empty piece. A trailing separator still
    // yields an empty last piece: "a=1;" gives "a=1" and "", which readValues reports as having no
    // '='.
    if (trim (s).empty())
        return pieces;

    for (;;)
    {
        // With no separator left, at is npos and substr takes the rest, so the last piece is
        // pushed before the loop stops. For "a; b" with ';' the pieces are "a", then "b".
        const auto at = s.find (separator);
        pieces.push_back (trim (s.substr (0, at)));

        if (at == std::string_view::npos)
            break;

        s.remove_prefix (at + 1);
    }

    return pieces;
}

/** The whitespace-separated words of `s`. */
std::vector<std::string_view> words (std::string_view s)
{
    std::vector<std::string_view> result;

    // Only the space character separates words. A run of spaces gives empty pieces, which are
    // dropped here. A tab between two words stays inside one piece, because split trims only the
    // ends of each piece.
    for (const auto& w : split (s, ' '))
        if (! w.empty())
            result.push_back (w);

    return result;
}

/** Reads all of `s` as a number of type T; false when `s` holds anything else. */
template <typename T>
bool parseWhole (std::string_view s, T& out)
{
    if (s.empty())
        return false;

    T value {};
    const auto* end = s.data() + s.size();
    // from_chars takes no leading whitespace or '+'. The check below also rejects text after the
    // number, e.g. "12x", or "1/2" read as an integer, which stops after the 1. On any failure out
    // keeps its old value.
    const auto result = std::from_chars (s.data(), end, value);

    if (result.ec != std::errc {} || result.ptr != end)
        return false;

    out = value;
    return true;
}

// Linear search through every row, comparing ids exactly and case-sensitively; -1 when no row has
// this id.
int rowOfId (std::string_view id)
{
    const auto wanted = str (id);

    for (int row = 0; row < numParams; ++row)
        if (getParamSpec (row).id == wanted)
            return row;

    return -1;
}

/** The plain value of `text` for `spec`, or an error text. */
std::pair<float, juce::String> plainValue (const ParamSpec& spec, std::string_view text)
{
    // Built up front only for the "outside" messages; it shows the spec's min and max joined by
    // "..".
    const auto range = juce::String (spec.min) + ".." + juce::String (spec.max);

    switch (spec.kind)
    {
        case ParamKind::choice:
        {
            // The value kept for a choice is its index in spec.choices as a float, so a name
            // spelled with different case is rejected.
            const int index = spec.choices.indexOf (str (text));   // exact, case-sensitive

            if (index < 0)
                return { 0.0f, "not a choice of " + spec.id };

            return { (float) index, {} };
        }

        // Only the lowercase words "on" and "off" are accepted.
        case ParamKind::toggle:
            if (text == "on")
                return { 1.0f, {} };
            if (text == "off")
                return { 0.0f, {} };
            return { 0.0f, "a toggle is on or off" };

        case ParamKind::integer:
        {
            int value = 0;

            if (! parseWhole (text, value))
                return { 0.0f, "not a whole number" };
            // The whole number is compared with the float bounds, so a range whose ends are not
            // whole numbers still works.
            if ((float) value < spec.min || (float) value > spec.max)
                return { 0.0f, "outside " + range };

            return { (float) value, {} };
        }

        // Any other kind is read as a float.
        default:
        {
            float value = 0.0f;

            if (! parseWhole (text, value))
                return { 0.0f, "not a number" };
            // Written as a negated "inside" test so that a NaN, which from_chars can read from
            // "nan", fails the range check too.
            if (! (value >= spec.min && value <= spec.max))
                return { 0.0f, "outside " + range };

            return { value, {} };
        }
    }
}
} // namespace

// The raw texts themselves, for readers that check them rather than build from them; the same
// array on every call.
const std::array<PresetText, numFactoryPresets>& presetTexts()
{
    return texts;
}

// Rules per pair: it must have '=', a known id, no earlier mention of the same row, a row above
// every earlier in-order row, a valid value, and a value other than the default. A failing pair
// leaves its row untouched and adds one message. A null text reads as empty and gives no errors.
juce::StringArray readValues (const char* text, Values& values)
{
    juce::StringArray errors;
    std::array<bool, numParams> listed {};
    int lastRow = -1;

    for (const auto& pair : split (text != nullptr ? std::string_view (text) : std::string_view {}, ';'))
    {
        // Each message quotes the whole pair as written, then the reason after a colon.
        const auto fail = [&errors, &pair] (const juce::String& why) { errors.add ("\"" + str (pair) + "\": " + why); };
        const auto equals = pair.find ('=');

        if (equals == std::string_view::npos)
        {
            fail ("no '='");
            continue;
        }

        const auto id = trim (pair.substr (0, equals));
        const auto valueText = trim (pair.substr (equals + 1));
        const int row = rowOfId (id);

        if (row < 0)
        {
            fail ("unknown id");
            continue;
        }

        // The row is marked before the order check, so a row that comes back after an out-of-order
        // mention is still reported as listed twice.
        if (listed[(size_t) row])
        {
            fail ("listed twice");
            continue;
        }

        listed[(size_t) row] = true;

        // lastRow moves only on in-order pairs. For rows 5, 3, 4, both 3 and 4 fail against 5. It
        // moves before the value is checked, so an in-order pair with a bad value still raises the
        // bar.
        if (row < lastRow)
        {
            fail ("out of row order");
            continue;
        }

        lastRow = row;

        const auto& spec = getParamSpec (row);
        const auto [value, why] = plainValue (spec, valueText);

        if (why.isNotEmpty())
        {
            fail (why);
            continue;
        }

        // An exact float comparison: a pair that would change nothing is an error, so that each
        // list holds only the rows that differ from their defaults.
        if (value == spec.defaultValue)
        {
            fail ("equals the default");
            continue;
        }

        values[(size_t) row] = value;
    }

    return errors;
}

// Needs exactly four chords of 1 to 8 MIDI notes (0..127), each note strictly above the last one
// accepted. A null text gives no chords and so the "not 0" error, which is why callers pass a town
// only when one is written.
juce::StringArray readTown (const char* text, std::vector<std::vector<int>>& town)
{
    juce::StringArray errors;
    std::vector<std::vector<int>> chords;

    for (const auto& chordText : split (text != nullptr ? std::string_view (text) : std::string_view {}, '/'))
    {
        const auto fail = [&errors, &chordText] (const juce::String& why) { errors.add ("chord \"" + str (chordText) + "\": " + why); };
        const auto noteTexts = words (chordText);
        std::vector<int> chord;

        // This also catches an empty chord between two slashes, e.g. "60 / / 62".
        if (noteTexts.empty() || noteTexts.size() > 8)
            fail ("needs 1 to 8 notes");

        for (const auto& noteText : noteTexts)
        {
            int note = 0;

            // A rejected note is left out, and the next note is compared with the last accepted
            // one. For "60 59 62", 59 fails and 62 is checked against 60 and kept.
            if (! parseWhole (noteText, note) || note < 0 || note > 127)
                fail ("\"" + str (noteText) + "\" is not a MIDI note");
            else if (! chord.empty() && note <= chord.back())
                fail ("notes must rise");
            else
                chord.push_back (note);
        }

        // The chord is kept even after an error, so the chord count below still reflects every
        // written chord.
        chords.push_back (std::move (chord));
    }

    if (chords.size() != 4)
        errors.add ("a town has four chords, not " + juce::String ((int) chords.size()));

    // Only a fully clean town replaces the caller's, so any error leaves the previous town in
    // place.
    if (errors.isEmpty())
        town = std::move (chords);

    return errors;
}

// Checks every preset without touching the built list. Values go into a fresh copy of the defaults
// and towns into a local vector that is thrown away. Each message starts with the preset's index
// and quoted name.
juce::StringArray readErrors()
{
    juce::StringArray all;

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto& text = texts[(size_t) i];
        const auto prefix = "preset " + juce::String (i) + " \"" + juce::String (text.name) + "\": ";

        // A name of only whitespace counts as no name.
        if (juce::String (text.name).trim().isEmpty())
            all.add (prefix + "no name");

        Values values = defaultValues();
        for (const auto& e : readValues (text.values, values))
            all.add (prefix + e);

        if (text.town != nullptr)
        {
            std::vector<std::vector<int>> town;
            for (const auto& e : readTown (text.town, town))
                all.add (prefix + e);
        }
    }

    return all;
}
} // namespace factory

namespace
{
/** A preset under construction: the name given, every row at its default and the default
    material. */
struct Builder : Preset
{
    // Sets every row to its table default and the material to the default material, so readValues
    // only has to write the rows that differ.
    explicit Builder (const char* presetName)
    {
        name = presetName;

        for (int row = 0; row < numParams; ++row)
            values[(size_t) row] = getParamSpec (row).defaultValue;

        material = Material::makeDefault();
    }
};

/** A slip in the written list is a fault of this build: stop a debug build on it. */
void expectClean (const char* presetName, const juce::StringArray& errors)
{
    // presetName is used only inside DBG, which compiles to nothing outside debug builds.
    juce::ignoreUnused (presetName);

    if (errors.isEmpty())
        return;

    DBG ("Tower factory preset \"" << presetName << "\": " << errors.joinIntoString ("; "));
    // In a debug build this stops on the faulty preset. In a release build the preset is still
    // used, holding defaults wherever a pair or the town failed.
    jassertfalse;
}

std::vector<Preset> build()
{
    std::vector<Preset> presets;
    presets.reserve (factory::numFactoryPresets);

    for (const auto& text : factory::presetTexts())
    {
        Builder preset (text.name);

        // Writes straight into the preset's values; rows whose pair failed keep their defaults.
        expectClean (text.name, factory::readValues (text.values, preset.values));

        // The default town stays unless the written town reads clean.
        if (text.town != nullptr)
            expectClean (text.name, factory::readTown (text.town, preset.material.town));

        // Moves the Builder into the list as a plain Preset; Builder adds no data members of its
        // own.
        presets.push_back (static_cast<Preset&&> (preset));
    }

    return presets;
}
} // namespace

const std::vector<Preset>& getFactoryPresets()
{
    // A function-local static: it is built on the first call, its initialisation is thread-safe
    // under C++11 rules, and later calls return the same vector.
    static const std::vector<Preset> presets = build();
    return presets;
}
} // namespace keld::tarn
