// The take file: its bytes from a take's events and tempo, its name, its folder and how it is written.

#include "editor/TakeFile.h"
#include "editor/TakeFiles.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using keld::tarn::TakeEvent;
namespace take = keld::tarn::take;
using keld::test::noteFaults;
using keld::test::readTake;

namespace
{
// Shorthands for take events; a note defaults to velocity 100 on channel 1.
TakeEvent marker (double beat, float bpm) { return TakeEvent::tempoMarker (beat, bpm); }
TakeEvent on (double beat, int note, int velocity = 100, int channel = 1) { return TakeEvent::noteOn (beat, note, velocity, channel); }
TakeEvent off (double beat, int note, int channel = 1) { return TakeEvent::noteOff (beat, note, channel); }

// Turns space-separated hex pairs into bytes. Empty tokens, left by the double spaces used to
// group events in the cases, are skipped.
std::vector<std::uint8_t> hex (const juce::String& text)
{
    std::vector<std::uint8_t> bytes;
    for (const auto& token : juce::StringArray::fromTokens (text, " ", ""))
        if (token.isNotEmpty())
            bytes.push_back ((std::uint8_t) token.getHexValue32());
    return bytes;
}

// Back to uppercase two-digit pairs, so a failing comparison prints bytes that can be read against
// the expected text.
juce::String hexOf (const std::vector<std::uint8_t>& bytes)
{
    juce::StringArray parts;
    for (auto b : bytes)
        parts.add (juce::String::toHexString ((int) b).paddedLeft ('0', 2).toUpperCase());
    return parts.joinIntoString (" ");
}

/** The whole file around the given track data: the header chunk, then "MTrk" and the data's length. */
std::vector<std::uint8_t> fileAround (const juce::String& trackData)
{
    // The header's last two bytes, 03 C0, give 960 ticks per quarter note, which is the time
    // format RandomTakesReadBackWhole reads back.
    auto file = hex ("4D 54 68 64 00 00 00 06 00 01 00 01 03 C0 4D 54 72 6B");
    const auto track = hex (trackData);
    // The track's length goes in as four bytes, most significant first: 21 bytes becomes 00 00 00
    // 15.
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back ((std::uint8_t) (track.size() >> shift));
    file.insert (file.end(), track.begin(), track.end());
    return file;
}

} // namespace

//==================================================================================================
TEST (TakeFile, TheWholeFileByteForByte)
{
    // Started at beat 9.5: the file starts at the bar line of beat 8, the note at tick 1440.
    const auto bytes = take::fileBytes ({ marker (9.5, 120.0f), on (9.5, 60), off (10.0, 60) }, 120.0);
    // 07 A1 20 is 500000 microseconds per quarter, which is 120 bpm. The first delta, 8B 20, is
    // (11 × 128) + 32 = 1440 ticks, which is 1.5 beats × 960. 83 60 is 480 ticks, half a beat. The
    // track's 21 bytes are 7 for the tempo, 5 for each note and 4 for the end.
    EXPECT_EQ (hexOf (bytes), hexOf (hex ("4D 54 68 64 00 00 00 06 00 01 00 01 03 C0 "
                                          "4D 54 72 6B 00 00 00 15 "
                                          "00 FF 51 03 07 A1 20 "
                                          "8B 20 90 3C 64 "
                                          "83 60 80 3C 00 "
                                          "00 FF 2F 00")));
}

// One take's events and tempo and the track bytes the file must hold after its opening tempo
// event.
struct TrackCase
{
    const char* what;
    std::vector<TakeEvent> events;
    double bpm;
    const char* track; // the track's data after the tempo event at tick 0
};

/** The case's file is the header, the tempo event of its tempo and its track, and it reads back
    without a fault of its notes. */
void expectTrack (const TrackCase& c)
{
    SCOPED_TRACE (c.what);
    // For example, 120 bpm gives 500000, which becomes "07a120". It is split into three bytes
    // below. The lower case does not matter, because hex() parses either case.
    const auto tempo = juce::String::toHexString (take::microsecondsPerQuarter (c.bpm)).paddedLeft ('0', 6);
    const juce::String tempoEvent = "00 FF 51 03 " + tempo.substring (0, 2) + " " + tempo.substring (2, 4) + " " + tempo.substring (4);
    const auto bytes = take::fileBytes (c.events, c.bpm);
    EXPECT_EQ (hexOf (bytes), hexOf (fileAround (tempoEvent + " " + c.track)));
    // Besides matching byte for byte, the file must read back with no note faults reported.
    EXPECT_EQ (noteFaults (readTake (bytes)), std::vector<juce::String> {});
}

TEST (TakeFile, TrackBytes)
{
    const TrackCase cases[] {
        { "running status: a repeated status byte is left out, a new channel writes its own",
          { marker (0, 120), on (0, 60, 100), on (0, 64, 90), on (0.5, 67, 80, 2), off (1, 60), off (1, 64), off (1, 67, 2) }, 120,
          "00 90 3C 64  00 40 5A  83 60 91 43 50  83 60 80 3C 00  00 40 00  00 81 43 00  00 FF 2F 00" },
        { "notes still sounding close on the last tick of the bar, by channel and then note",
          { marker (0, 120), on (0, 64, 100, 2), on (0, 60, 100, 2), on (1, 72, 100, 1) }, 120,
          "00 91 40 64  00 3C 64  87 40 90 48 64  96 3F 80 48 00  00 81 3C 00  00 40 00  00 FF 2F 00" },
        { "a note started twice and ended once closes once more",
          { marker (0, 120), on (0, 60), on (0.5, 60), off (1, 60) }, 120,
          "00 90 3C 64  83 60 3C 64  83 60 80 3C 00  96 3F 3C 00  00 FF 2F 00" },
        { "an end without a start is left out; channel and note are held to range, velocity to 1..127",
          { marker (0, 120), off (0, 50), on (0, 200, 300, 0), off (0.25, 200, 0), on (0.5, 61, 0, 17), off (0.75, 61, 99) }, 120,
          "00 90 48 7F  81 70 80 48 00  81 70 9F 3D 01  81 70 8F 3D 00  00 FF 2F 00" },
        { "no marker: the earliest note's bar line, and the tempo given",
          { on (13, 60), off (14, 60) }, 90,
          "87 40 90 3C 64  87 40 80 3C 00  00 FF 2F 00" },
        { "a long rest takes a longer delta",
          { marker (0, 120), on (0, 60), off (100, 60) }, 120,
          "00 90 3C 64  85 EE 00 80 3C 00  00 FF 2F 00" },
        { "the track ends at its last event, not at the end of its bar",
          { marker (0, 120), on (0.25, 60), off (0.5, 60) }, 120,
          "81 70 90 3C 64  81 70 80 3C 00  00 FF 2F 00" },
        { "a harp's note end, pushed with its start, lands after the notes before it",
          { marker (0, 120), on (0, 60), on (0.5, 64), off (0.75, 60), off (1, 64) }, 120,
          "00 90 3C 64  83 60 40 64  81 70 80 3C 00  81 70 40 00  00 FF 2F 00" },
    };

    for (const auto& c : cases)
        expectTrack (c);
}

// Microseconds per quarter are 60,000,000 / bpm, rounded to the nearest: 90 gives 666667 (0A 2C
// 2B), and 97.5 gives 615384.6, which becomes 615385. At 20 bpm and below, including 0 and
// negative tempos, the value stays at 3,000,000 (2D C6 C0).
TEST (TakeFile, TempoEvent)
{
    const std::pair<double, const char*> cases[] {
        { 120.0, "07 A1 20" }, { 90.0, "0A 2C 2B" },  { 240.0, "03 D0 90" }, { 97.5, "09 63 D9" },
        { 20.5, "2C A8 ED" },  { 20.0, "2D C6 C0" },  { 10.0, "2D C6 C0" },  { 0.0, "2D C6 C0" }, { -5.0, "2D C6 C0" },
    };
    for (const auto& [bpm, bytes] : cases)
    {
        SCOPED_TRACE (bpm);
        // The marker carries the same tempo as the file, so no second tempo event appears in the
        // track.
        const auto file = take::fileBytes ({ marker (0, (float) bpm), on (0, 60), off (1, 60) }, bpm);
        EXPECT_EQ (hexOf (file), hexOf (fileAround (juce::String ("00 FF 51 03 ") + bytes
                                                    + " 00 90 3C 64 87 40 80 3C 00 00 FF 2F 00")));
    }
}

/** The tempo markers of a take whose tempo changed: each new tempo from its tick on. */
TEST (TakeFile, TempoChanges)
{
    // One tick expressed in beats, used to place a marker just past a note's end.
    const double tickLater = 1.0 / take::ticksPerBeat;
    // In the first case the tempo at beat 2 is tick 1920, 960 after the note's end. Because it is
    // a meta event, the next note repeats its status byte 90. Beat 1.0002 is tick 960.19, which
    // lands on tick 960, so those markers share a tick with the one at beat 1.
    const TrackCase cases[] {
        { "a new tempo on its tick, ahead of the notes there, and a status byte again after it",
          { marker (0, 120), on (0, 60), off (1, 60), marker (2, 90), on (2, 62), off (3, 62) }, 120,
          "00 90 3C 64  87 40 80 3C 00  87 40 FF 51 03 0A 2C 2B  00 90 3E 64  87 40 80 3E 00  00 FF 2F 00" },
        { "markers on one tick: the last one's tempo",
          { marker (0, 120), on (0, 60), marker (1, 100), marker (1.0002, 90), off (2, 60) }, 120,
          "00 90 3C 64  87 40 FF 51 03 0A 2C 2B  87 40 80 3C 00  00 FF 2F 00" },
        { "a tempo that comes back on the same tick leaves the one before",
          { marker (0, 120), on (0, 60), marker (1, 90), marker (1.0002, 120), off (2, 60) }, 120,
          "00 90 3C 64  8F 00 80 3C 00  00 FF 2F 00" },
        { "a tempo the file holds already, and a marker without a tempo, write nothing",
          { marker (0, 120), on (0, 60), marker (1, 120), marker (2, 0), off (3, 60) }, 120,
          "00 90 3C 64  96 40 80 3C 00  00 FF 2F 00" },
        { "a tempo after the last note: there, before the sounding notes close",
          { marker (0, 120), on (0, 60), marker (5, 90) }, 120,
          "00 90 3C 64  A5 40 FF 51 03 0A 2C 2B  96 3F 80 3C 00  00 FF 2F 00" },
        { "a note end moved a tick on comes before a tempo on that tick",
          { marker (0, 120), on (1, 60), off (1, 60), marker (1 + tickLater, 90), on (2, 62), off (3, 62) }, 120,
          "87 40 90 3C 64  01 80 3C 00  00 FF 51 03 0A 2C 2B  87 3F 90 3E 64  87 40 80 3E 00  00 FF 2F 00" },
        { "a take begun off the bar line: its own marker adds nothing, a later one counts from the bar line",
          { marker (9.5, 97.5f), on (9.5, 60), marker (10, 120), off (11, 60) }, 97.5,
          "8B 20 90 3C 64  83 60 FF 51 03 07 A1 20  87 40 80 3C 00  00 FF 2F 00" },
    };

    for (const auto& c : cases)
        expectTrack (c);
}

//==================================================================================================
// Closing notes never go back in time, and no note ends where it starts.

TEST (TakeFile, NoteEndsNeverComeBeforeWhatWasWritten)
{
    // In the first case note 62 starts at tick 3840 and ends at the last bar line, 7680 (delta 9E
    // 00 = 3840). The held note 60 closes on that same tick with delta 0. In the third case note
    // 64 starts at 7680 (B4 40 = 6720 after 960) and closes one tick later with delta 01.
    const TrackCase cases[] {
        { "a held note and another note ending on the last bar line: the held one ends with it",
          { marker (0, 120), on (0, 60), on (4, 62), off (8, 62) }, 120,
          "00 90 3C 64  9E 00 3E 64  9E 00 80 3E 00  00 3C 00  00 FF 2F 00" },
        { "an event rounding up to the bar line: the held note ends there, not a tick before",
          { marker (0, 120), on (0, 60), on (4, 62), off (7.99999999, 62) }, 120,
          "00 90 3C 64  9E 00 3E 64  9E 00 80 3E 00  00 3C 00  00 FF 2F 00" },
        { "a note starting on the last bar line and held: it ends one tick later",
          { marker (0, 120), on (0, 60), off (1, 60), on (8, 64) }, 120,
          "00 90 3C 64  87 40 80 3C 00  B4 40 90 40 64  01 80 40 00  00 FF 2F 00" },
        { "a note of no length ends one tick after its start, before later ticks' events",
          { marker (0, 120), on (1, 60), off (1, 60), on (1, 62), off (2, 62) }, 120,
          "87 40 90 3C 64  00 3E 64  01 80 3C 00  87 3F 3E 00  00 FF 2F 00" },
        { "a note of no length at the very end ends one tick later",
          { marker (0, 120), on (0, 60), off (1, 60), on (4, 64), off (4, 64) }, 120,
          "00 90 3C 64  87 40 80 3C 00  96 40 90 40 64  01 80 40 00  00 FF 2F 00" },
    };

    for (const auto& c : cases)
        expectTrack (c);
}

/** Random takes on a coarse grid, so that starts, ends, tempo changes and bar lines meet on the
    same ticks: every file reads back with every note played, closed after it starts, in time
    order. */
TEST (TakeFile, RandomTakesReadBackWhole)
{
    // A fixed seed, so every run builds the same 300 takes and a failing round can be repeated.
    juce::Random random (31);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<TakeEvent> events;
        // The start lies on a half beat between −4 and 15.5, so some takes begin before zero or
        // off the bar line.
        const double start = random.nextInt (40) * 0.5 - 4.0;
        events.push_back (marker (start, 120.0f));
        int starts = 0;
        for (int i = random.nextInt (30); i > 0; --i)
        {
            // A quarter-beat grid over 12 beats, sometimes nudged by a ten-millionth of a beat, so
            // rounding to ticks meets events that lie on the grid and ones that lie just past it.
            const double beat = start + random.nextInt (48) * 0.25 + (random.nextBool() ? 0.0 : 0.0000001);
            // Four notes on two channels make repeated starts, unmatched ends and shared ticks
            // common.
            const int note = 60 + random.nextInt (4);
            const int channel = 1 + random.nextInt (2);
            // Two in three events are starts; only these are counted, since each one must come
            // back as a note on.
            if (random.nextInt (3) > 0)
            {
                events.push_back (on (beat, note, 1 + random.nextInt (127), channel));
                ++starts;
            }
            else
                events.push_back (off (beat, note, channel));
            // Tempos are 60, 90 or 120, so changes happen and some repeat the tempo already in
            // force.
            if (random.nextInt (4) == 0)
                events.push_back (marker (beat, (float) (60 + random.nextInt (3) * 30)));
        }
        // A stable sort keeps events on the same beat in the order they were pushed, so a marker
        // stays after the note it followed.
        std::stable_sort (events.begin(), events.end(), [] (const TakeEvent& a, const TakeEvent& b) { return a.beat < b.beat; });

        SCOPED_TRACE ("round " + juce::String (round));
        int timeFormat = 0;
        const auto seq = readTake (take::fileBytes (events, 120.0), &timeFormat);
        EXPECT_EQ (timeFormat, 960);
        EXPECT_EQ (noteFaults (seq), std::vector<juce::String> {});
        int read = 0;
        for (const auto* held : seq)
            read += held->message.isNoteOn() ? 1 : 0;
        // Each start, a repeated one included, must appear once as a note on.
        EXPECT_EQ (read, starts);
    }
}

//==================================================================================================
TEST (TakeFile, SpanFromTheBarLineToTheLastEvent)
{
    // barStart is the bar line (a multiple of 4 beats) at or before the earliest of the first
    // marker and the notes. bars counts the bars up to the last event, with a millionth of a beat
    // of slack. shownBars is never below 1. For example, notes from 0 with a marker at 9 reach
    // into the third bar, giving 3.
    const struct
    {
        const char* what;
        std::vector<TakeEvent> events;
        double barStart;
        int bars, shown;
    } cases[] {
        { "started at 9.5: from beat 8", { marker (9.5, 120), on (9.5, 60), off (10, 60) }, 8, 1, 1 },
        { "reaching exactly 8 beats: 2 bars", { marker (0, 120), on (0, 60), off (8, 60) }, 0, 2, 2 },
        { "reaching 4 beats: 1 bar", { marker (0, 120), on (1, 60), off (4, 60) }, 0, 1, 1 },
        { "a millionth of a beat past the bar line is still on it", { marker (0, 120), on (0, 60), off (4.000001, 60) }, 0, 1, 1 },
        { "a little more is a bar more", { marker (0, 120), on (0, 60), off (4.01, 60) }, 0, 2, 2 },
        { "all on one beat: no whole bar, one shown", { marker (0, 120), on (0, 60) }, 0, 0, 1 },
        { "a start a hair before a bar line is on it", { marker (3.9999999, 120), on (4, 60), off (5, 60) }, 4, 1, 1 },
        { "a note before the marker starts it", { on (7.5, 60), marker (9, 120), off (9.5, 60) }, 4, 2, 2 },
        { "a marker before the notes starts it", { marker (5, 120), on (6, 60), off (13, 60) }, 4, 3, 3 },
        { "only the first marker counts", { marker (5, 120), on (6, 60), marker (1, 60) }, 4, 1, 1 },
        { "a marker reaching past the notes counts for the end", { on (0, 60), off (1, 60), marker (9, 120) }, 0, 3, 3 },
        { "before the host's zero", { marker (-2, 120), on (-2, 60), off (1, 60) }, -4, 2, 2 },
        { "no events", {}, 0, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto span = take::spanOf (c.events);
        EXPECT_EQ (span.barStart, c.barStart);
        EXPECT_EQ (span.bars, c.bars);
        EXPECT_EQ (span.shownBars(), c.shown);
    }
}

// Markers and note ends alone do not make a take; only a note start does.
TEST (TakeFile, OnlyANoteStartMakesATake)
{
    EXPECT_FALSE (take::hasNoteStart ({}));
    EXPECT_FALSE (take::hasNoteStart ({ marker (0, 120) }));
    EXPECT_FALSE (take::hasNoteStart ({ marker (0, 120), off (1, 60) }));
    EXPECT_TRUE (take::hasNoteStart ({ marker (0, 120), off (1, 60), on (2, 60) }));
}

//==================================================================================================
TEST (TakeFile, Names)
{
    // The bpm is rounded to the nearest whole number (97.5 becomes 98, 120.4 becomes 120), and 0
    // bars is named as 1 bar. The preset's name is cleaned the same way as a safe file name, and
    // "TAKE" is used when nothing is left.
    const struct
    {
        const char* preset;
        double bpm;
        int bars;
        const char* expected;
    } cases[] {
        { "INIT", 120, 4, "INIT 120bpm 4 bars" },
        { "INIT", 120, 1, "INIT 120bpm 1 bar" },
        { "INIT", 120, 0, "INIT 120bpm 1 bar" },
        { "INIT", 120, 2, "INIT 120bpm 2 bars" },
        { "INIT", 97.5, 2, "INIT 98bpm 2 bars" },
        { "INIT", 120.4, 2, "INIT 120bpm 2 bars" },
        { "Dawn.Bells", 60, 16, "Dawn.Bells 60bpm 16 bars" },
        { "~Dawn", 120, 1, "Dawn 120bpm 1 bar" },
        { "~/Dawn", 120, 1, "Dawn 120bpm 1 bar" },
        { "../../Dawn", 120, 1, "Dawn 120bpm 1 bar" },
        { ".hidden", 120, 1, "hidden 120bpm 1 bar" },
        { " ~. ", 120, 1, "TAKE 120bpm 1 bar" },
        { "", 120, 1, "TAKE 120bpm 1 bar" },
        { "a:b/c?", 120, 1, "abc 120bpm 1 bar" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (take::name (c.preset, c.bpm, c.bars), c.expected) << c.preset;

    // A name of any length stays a legal file name.
    EXPECT_LE (take::name (juce::String::repeatedString ("BELLS", 60), 120, 4).length(), 128);
}

TEST (TakeFile, FolderAndTheNextFreeName)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto folder = take::folder();
    // The folder is a fixed path under the user's home directory.
    EXPECT_EQ (folder, home.getChildFile ("Music/Harbrook/KELD TARN/Takes"));
    EXPECT_FALSE (folder.exists()) << "asking for the folder does not make it";

    ASSERT_TRUE (folder.createDirectory());
    const char* const expected[] { "INIT 120bpm 1 bar.mid", "INIT 120bpm 1 bar(2).mid", "INIT 120bpm 1 bar(3).mid" };
    for (const char* name : expected)
    {
        // When the plain name is taken, "(2)", "(3)" and so on are added before ".mid". Creating
        // each file makes the next call move on to the next number.
        const auto file = take::freeFile (folder, "INIT 120bpm 1 bar");
        EXPECT_EQ (file, folder.getChildFile (name));
        ASSERT_TRUE (file.create());
    }

    // A folder of the name is taken too; a freed name is given again.
    folder.getChildFile ("INIT 120bpm 1 bar(4).mid").createDirectory();
    // A directory called "(4).mid" counts as taken, so the next free name is "(5)".
    EXPECT_EQ (take::freeFile (folder, "INIT 120bpm 1 bar").getFileName(), "INIT 120bpm 1 bar(5).mid");
    folder.getChildFile (expected[1]).deleteFile();
    // After "(2)" is deleted it is given out again, so the search starts from the lowest number
    // each time.
    EXPECT_EQ (take::freeFile (folder, "INIT 120bpm 1 bar").getFileName(), expected[1]);
    folder.deleteRecursively();
}

//==================================================================================================
TEST (TakeFile, WriteKeepsOnlyAWholeFile)
{
    // A new unused temporary path, made into a directory, so the test writes nowhere that already
    // exists.
    const auto folder = juce::File::createTempFile ("takes");
    ASSERT_TRUE (folder.createDirectory());
    std::vector<std::uint8_t> bytes (100000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (std::uint8_t) (i * 7);

    // Written whole.
    const auto whole = folder.getChildFile ("whole.mid");
    EXPECT_TRUE (take::write (whole, bytes));
    juce::MemoryBlock read;
    ASSERT_TRUE (whole.loadFileAsData (read));
    EXPECT_TRUE (read.matches (bytes.data(), bytes.size()));

    // A folder that is not there: nothing is written, nothing made.
    EXPECT_FALSE (take::write (folder.getChildFile ("missing/take.mid"), bytes));
    EXPECT_FALSE (folder.getChildFile ("missing").exists());

    // The disk refuses more after a part was written (the process may not write files past 1000
    // bytes): the partial file goes. Once for a take larger than the stream's buffer, once smaller.
    for (const size_t size : { bytes.size(), (size_t) 20000 })
    {
        SCOPED_TRACE (size);
        const auto partial = folder.getChildFile ("partial.mid");
        bool written = true;
        {
            // The limit holds only inside this block; it is lifted before the checks below look at
            // the disk.
            keld::test::FileSizeLimit small (1000);
            written = take::write (partial, std::vector<std::uint8_t> (bytes.begin(), bytes.begin() + (long) size));
        }
        EXPECT_FALSE (written);
        // The write must report failure and leave no partial file behind.
        EXPECT_FALSE (partial.exists());
    }
    folder.deleteRecursively();
}
