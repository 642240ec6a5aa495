#include "processor/PluginProcessor.h"

#include "support/AllocationCounter.h"
#include "support/PendingSlotProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

struct Event
{
    int sample = 0;
    Bytes bytes;

    bool operator== (const Event& other) const { return sample == other.sample && bytes == other.bytes; }
};

std::ostream& operator<< (std::ostream& os, const Event& e)
{
    os << "@" << e.sample << " [";
    for (auto b : e.bytes)
        os << " " << std::hex << (int) b << std::dec;
    return os << " ]";
}

std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> out;
    for (const auto m : buffer)
        out.push_back ({ m.samplePosition, Bytes (m.data, m.data + m.numBytes) });
    return out;
}

Event event (int sample, const juce::MidiMessage& m)
{
    return { sample, Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize()) };
}

bool isNoteOn (const Event& e) { return e.bytes.size() == 3 && (e.bytes[0] & 0xf0) == 0x90 && e.bytes[2] > 0; }
bool isNoteOff (const Event& e)
{
    return e.bytes.size() == 3 && ((e.bytes[0] & 0xf0) == 0x80 || ((e.bytes[0] & 0xf0) == 0x90 && e.bytes[2] == 0));
}
int channelOf (const Event& e) { return (e.bytes[0] & 0x0f) + 1; }
int noteOf (const Event& e) { return e.bytes[1]; }

/** A playhead that reports what a test sets, or no position at all. */
struct FakePlayHead : juce::AudioPlayHead
{
    std::optional<PositionInfo> info;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (info)
            return *info;
        return {};
    }
};

/** Makes the next processor believe it runs in the given wrapper, and forgets it after. */
std::unique_ptr<KeldTarnProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<KeldTarnProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

constexpr int theTower = 0;
constexpr int theHarp = 1;
constexpr int towerIntoHarp = 2;

class AudioBlock : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc;
    FakePlayHead playHead;
    juce::AudioBuffer<float> audio { 2, 4096 };
    juce::MidiBuffer midi;
    double rate = 48000.0;

    void make (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_Undefined,
               double sampleRate = 48000.0)
    {
        proc = makeProcessor (type);
        rate = sampleRate;
        proc->prepareToPlay (rate, 512);
        midi.ensureSize (65536);
    }

    void SetUp() override { make(); }

    void setTower (int row, float plain)
    {
        auto* p = proc->towerParams[(size_t) row];
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    void setHarp (int row, float plain)
    {
        auto* p = proc->harpParams[(size_t) row];
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    /** The processor's timer: tells the parameter tree what controllers moved, among others. */
    void tick() { static_cast<juce::Timer&> (*proc).timerCallback(); }

    /** One block of `n` samples with the given input; returns the block's output. */
    std::vector<Event> run (const std::vector<Event>& input = {}, int n = 512, bool bypassed = false)
    {
        midi.clear();
        for (const auto& e : input)
            midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.sample);

        audio.setSize (2, n, false, false, true);
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.25f, n);

        if (bypassed)
            proc->processBlockBypassed (audio, midi);
        else
            proc->processBlock (audio, midi);

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int s = 0; s < n; ++s)
                if (audio.getSample (ch, s) != 0.0f)
                {
                    ADD_FAILURE() << "audio not silent at channel " << ch << ", sample " << s;
                    return eventsOf (midi);
                }

        return eventsOf (midi);
    }

    /** Runs blocks until `done` holds (at most `limit` blocks); returns every output event. */
    template <typename Done>
    std::vector<Event> runUntil (Done done, int limit = 200)
    {
        std::vector<Event> all;
        for (int i = 0; i < limit && ! done(); ++i)
        {
            auto out = run();
            all.insert (all.end(), out.begin(), out.end());
        }
        EXPECT_TRUE (done()) << "the condition never came true";
        return all;
    }

    static std::vector<Event> chordOn (std::initializer_list<int> notes, int channel = 1, int sample = 0)
    {
        std::vector<Event> out;
        for (int n : notes)
            out.push_back (event (sample, juce::MidiMessage::noteOn (channel, n, (juce::uint8) 100)));
        return out;
    }
};

//==============================================================================
// The MIDI filter.

TEST_F (AudioBlock, MidiFilterByListeningChannelAndProgramChange)
{
    using M = juce::MidiMessage;
    const auto noteCh1 = event (0, M::noteOn (1, 60, (juce::uint8) 90));
    const auto noteCh3 = event (1, M::noteOn (3, 62, (juce::uint8) 90));
    const auto offCh3 = event (2, M::noteOff (3, 62, (juce::uint8) 0));
    const auto ccCh3 = event (3, M::controllerEvent (3, 7, 100));
    const auto ccCh1 = event (3, M::controllerEvent (1, 7, 100));
    const auto clock = event (4, M::midiClock());
    const auto start = event (4, M::midiStart());
    const auto pcCh3 = event (5, M::programChange (3, 5));
    const auto pcCh5 = event (5, M::programChange (5, 6));
    const auto pcCh1 = event (6, M::programChange (1, 7));
    const auto bendCh16 = event (7, M::pitchWheel (16, 9000));
    const auto sysex = event (8, M::createSysExMessage (Bytes { 0x7d, 0x01, 0x02 }.data(), 3));

    const std::vector<Event> input { noteCh1, noteCh3, offCh3, ccCh1, ccCh3, clock, start,
                                     pcCh3, pcCh5, pcCh1, bendCh16, sysex };

    struct Case
    {
        int channel;
        bool programChange;
        std::vector<Event> expected;
    };
    const Case cases[] = {
        // Channel 3, program change on: other channels go, system messages stay.
        { 3, true, { noteCh3, offCh3, ccCh3, clock, start, pcCh3, sysex } },
        // Channel 3, program change off: the channel-3 program change goes too.
        { 3, false, { noteCh3, offCh3, ccCh3, clock, start, sysex } },
        // Every channel, program change off: only program changes go.
        { 0, false, { noteCh1, noteCh3, offCh3, ccCh1, ccCh3, clock, start, bendCh16, sysex } },
        // Every channel, program change on: untouched.
        { 0, true, input },
        { 16, true, { clock, start, bendCh16, sysex } },
    };

    for (const auto& c : cases)
    {
        proc->midiSettings.channel = c.channel;
        proc->midiSettings.programChange = c.programChange;

        juce::MidiBuffer buffer;
        for (const auto& e : input)
            buffer.addEvent (e.bytes.data(), (int) e.bytes.size(), e.sample);
        proc->filterMidi (buffer);

        EXPECT_EQ (eventsOf (buffer), c.expected) << "channel " << c.channel << ", program change " << c.programChange;
    }
}

TEST_F (AudioBlock, FilterReachesTheBlock)
{
    // THE HARP passes controllers on; with listening channel 3 only channel 3's arrive.
    setTower (keld::tarn::rowInstrument, theHarp);
    proc->midiSettings.channel = 3;

    const auto out = run ({ event (5, juce::MidiMessage::controllerEvent (1, 7, 10)),
                            event (6, juce::MidiMessage::controllerEvent (3, 7, 20)),
                            event (7, juce::MidiMessage::controllerEvent (3, 10, 30)) });
    EXPECT_EQ (out, (std::vector<Event> { event (6, juce::MidiMessage::controllerEvent (3, 7, 20)),
                                          event (7, juce::MidiMessage::controllerEvent (3, 10, 30)) }));

    // A key on another channel never reaches the harp.
    run (chordOn ({ 60, 64, 67 }, 1));
    EXPECT_EQ (proc->harpEngine.held.count, 0);
    run (chordOn ({ 60, 64, 67 }, 3));
    EXPECT_EQ (proc->harpEngine.held.count, 3);
}

TEST_F (AudioBlock, OnlyWhatPassesTheFilterReachesMidiLearn)
{
    auto& map = *proc->midiMap;
    const int tempo = keld::tarn::rowTempo;
    proc->midiSettings.channel = 3;
    setTower (tempo, 100.0f);

    // A controller on another channel can neither be learned...
    map.learnTarget = tempo;
    run ({ event (0, juce::MidiMessage::controllerEvent (1, 7, 100)) });
    EXPECT_EQ (map.learnTarget.load(), tempo);
    EXPECT_EQ (map.linkSlots[(size_t) keld::MidiMap::slotOf (1, 7)].load(), 0);

    // ... while one on the listening channel is.
    run ({ event (0, juce::MidiMessage::controllerEvent (3, 7, 100)) });
    EXPECT_EQ (map.learnTarget.load(), -1);
    EXPECT_EQ (map.linkSlots[(size_t) keld::MidiMap::slotOf (3, 7)].load(), tempo + 1);
    EXPECT_NEAR (proc->towerRaw[(size_t) tempo]->load(), 100.0f, 1e-3f);

    // ... nor move a parameter it is linked to. A moved parameter plays from the block it moved
    // in; the parameter tree hears of it at the processor's next timer tick.
    map.linkSlots[(size_t) keld::MidiMap::slotOf (1, 7)] = tempo + 1;
    run ({ event (0, juce::MidiMessage::controllerEvent (1, 7, 0)) });
    EXPECT_NEAR (proc->towerValues[(size_t) tempo], 100.0f, 1e-3f);
    tick();
    EXPECT_NEAR (proc->towerRaw[(size_t) tempo]->load(), 100.0f, 1e-3f);
    run ({ event (0, juce::MidiMessage::controllerEvent (3, 7, 0)) });
    const float lowest = proc->towerParams[(size_t) tempo]->getNormalisableRange().start;
    EXPECT_NEAR (proc->towerValues[(size_t) tempo], lowest, 1e-3f);
    tick();
    EXPECT_NEAR (proc->towerRaw[(size_t) tempo]->load(), lowest, 1e-3f);

    // Program changes: the listening channel's reaches the map, another channel's does not,
    // and none does while they are switched off.
    struct Case
    {
        int channel;
        bool programChange;
        int sentOn;
        int expected;
    };
    const Case cases[] = { { 3, true, 3, 5 }, { 3, true, 5, -1 }, { 0, true, 12, 5 }, { 0, false, 1, -1 }, { 3, false, 3, -1 } };
    for (const auto& c : cases)
    {
        proc->midiSettings.channel = c.channel;
        proc->midiSettings.programChange = c.programChange;
        map.pendingProgram = -1;
        run ({ event (9, juce::MidiMessage::programChange (c.sentOn, 5)) });
        EXPECT_EQ (map.pendingProgram.load(), c.expected) << "listening " << c.channel << ", sent on " << c.sentOn;
    }

    // A bypassed block has no learn pass: the target waits for the next normal block.
    proc->midiSettings.channel = 0;
    map.learnTarget = tempo;
    run ({ event (0, juce::MidiMessage::controllerEvent (2, 20, 64)) }, 512, true);
    EXPECT_EQ (map.learnTarget.load(), tempo);
    run ({ event (0, juce::MidiMessage::controllerEvent (2, 20, 64)) });
    EXPECT_EQ (map.linkSlots[(size_t) keld::MidiMap::slotOf (2, 20)].load(), tempo + 1);
}

//==============================================================================
// The parameter copy: one tempo.

TEST_F (AudioBlock, TheTowersTempoDrivesBothInstruments)
{
    make (juce::AudioProcessor::wrapperType_Standalone);
    setTower (keld::tarn::rowInstrument, theHarp);
    setTower (keld::tarn::rowTempo, 150.0f);
    setHarp (keld::rowandel::rowTempo, 60.0f);

    run();
    EXPECT_EQ (proc->harpValues[keld::rowandel::rowTempo], proc->towerValues[keld::tarn::rowTempo]);
    EXPECT_NEAR (proc->harpValues[keld::rowandel::rowTempo], 150.0f, 1e-3f);
    EXPECT_NEAR (proc->harpEngine.samplesPerBeat, rate * 60.0 / 150.0, 1.0);

    // Moving the harp's own TEMPO changes nothing; the tower's moves the harp.
    setHarp (keld::rowandel::rowTempo, 200.0f);
    run();
    EXPECT_NEAR (proc->harpEngine.samplesPerBeat, rate * 60.0 / 150.0, 1.0);
    setTower (keld::tarn::rowTempo, 100.0f);
    run();
    EXPECT_NEAR (proc->harpEngine.samplesPerBeat, rate * 60.0 / 100.0, 1.0);

    // The other values are copied as they are.
    EXPECT_EQ (proc->harpValues[keld::rowandel::rowRate], proc->harpRaw[keld::rowandel::rowRate]->load());
    EXPECT_EQ (proc->towerValues[keld::tarn::rowColour], proc->towerRaw[keld::tarn::rowColour]->load());
}

//==============================================================================
// The playhead.

TEST_F (AudioBlock, PlayheadValuesWithAndWithoutAHost)
{
    using Info = juce::AudioPlayHead::PositionInfo;
    struct Case
    {
        const char* name;
        bool installed;
        std::optional<Info> info;
        double tempo;
        int numerator;
        double position;
        bool playing;
    };

    Info full;
    full.setBpm (96.0);
    full.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    full.setPpqPosition (33.5);
    full.setIsPlaying (true);

    Info noBpm;  // what the standalone player reports: a position with nothing in it
    Info zeroBar;
    zeroBar.setTimeSignature (juce::AudioPlayHead::TimeSignature { 0, 4 });
    zeroBar.setBpm (140.0);
    Info stoppedAt;
    stoppedAt.setPpqPosition (12.0);

    const Case cases[] = {
        { "no playhead", false, std::nullopt, 120.0, 4, 0.0, false },
        { "no position", true, std::nullopt, 120.0, 4, 0.0, false },
        { "everything", true, full, 96.0, 7, 33.5, true },
        { "an empty position", true, noBpm, 120.0, 4, 0.0, false },
        { "0/4", true, zeroBar, 140.0, 1, 0.0, false },
        { "stopped at a position", true, stoppedAt, 120.0, 4, 12.0, false },
    };

    for (const auto& c : cases)
    {
        playHead.info = c.info;
        proc->setPlayHead (c.installed ? &playHead : nullptr);
        const auto p = proc->readPlayhead();
        EXPECT_FALSE (p.standalone) << c.name;
        EXPECT_EQ (p.tempo, c.tempo) << c.name;
        EXPECT_EQ (p.numerator, c.numerator) << c.name;
        EXPECT_EQ (p.position, c.position) << c.name;
        EXPECT_EQ (p.playing, c.playing) << c.name;
    }
    proc->setPlayHead (nullptr);

    auto standalone = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_TRUE (standalone->readPlayhead().standalone);
    EXPECT_FALSE (makeProcessor (juce::AudioProcessor::wrapperType_VST3)->readPlayhead().standalone);
}

TEST_F (AudioBlock, EnginesPlayTheHostsTempoOrTheStandalonesOwn)
{
    using Info = juce::AudioPlayHead::PositionInfo;
    Info withBpm;
    withBpm.setBpm (90.0);
    Info tooFast;
    tooFast.setBpm (1000.0);
    Info empty;

    struct Case
    {
        const char* name;
        juce::AudioProcessor::WrapperType wrapper;
        std::optional<Info> info;
        double expectedTempo;
    };
    const Case cases[] = {
        { "hosted with BPM", juce::AudioProcessor::wrapperType_VST3, withBpm, 90.0 },
        { "hosted without BPM", juce::AudioProcessor::wrapperType_VST3, empty, 120.0 },
        { "hosted, too fast", juce::AudioProcessor::wrapperType_VST3, tooFast, 400.0 },
        { "standalone: its own TEMPO", juce::AudioProcessor::wrapperType_Standalone, empty, 75.0 },
        { "standalone ignores a host BPM", juce::AudioProcessor::wrapperType_Standalone, withBpm, 75.0 },
    };

    for (const auto& c : cases)
    {
        make (c.wrapper);
        playHead.info = c.info;
        proc->setPlayHead (&playHead);
        setTower (keld::tarn::rowTempo, 75.0f);
        setTower (keld::tarn::rowInstrument, towerIntoHarp);
        run (chordOn ({ 60, 64, 67 }));
        EXPECT_NEAR (proc->harpEngine.samplesPerBeat, rate * 60.0 / c.expectedTempo, 1e-6) << c.name;
        proc->setPlayHead (nullptr);
    }
}

//==============================================================================
// Order inside a block.

TEST_F (AudioBlock, ANoteOffBeforeANoteOnAtTheSameSampleKeepsItsPlace)
{
    // One string and notes two steps long: every step first ends the previous note at its own
    // sample, then strikes again. The hand-over must keep that order.
    setTower (keld::tarn::rowInstrument, theHarp);
    setHarp (keld::rowandel::rowOctaves, 1.0f);
    setHarp (keld::rowandel::rowGate, 2.0f);

    std::vector<Event> all = run (chordOn ({ 60 }));
    for (int i = 0; i < 200; ++i) // about 17 steps of 1/16 at 120 BPM
    {
        auto out = run();
        all.insert (all.end(), out.begin(), out.end());
    }

    int restrikes = 0;
    for (size_t i = 0; i + 1 < all.size(); ++i)
    {
        if (isNoteOff (all[i]) && isNoteOn (all[i + 1]) && all[i].sample == all[i + 1].sample
            && noteOf (all[i]) == noteOf (all[i + 1]))
            ++restrikes;
        // Never a note-on directly followed by its own note-off at the same sample.
        if (isNoteOn (all[i]) && isNoteOff (all[i + 1]) && all[i].sample == all[i + 1].sample)
            ADD_FAILURE() << "note-on cut at once: " << all[i] << " " << all[i + 1];
    }
    EXPECT_GT (restrikes, 10);
}

//==============================================================================
// Bypass.

TEST_F (AudioBlock, BypassPassesTheInputAndEndsEverySoundingNote)
{
    setTower (keld::tarn::rowInstrument, theHarp);
    setHarp (keld::rowandel::rowGate, 2.0f);
    run (chordOn ({ 60, 64, 67 }));
    runUntil ([this] { return proc->harpEngine.soundingCount >= 2; });

    std::set<std::pair<int, int>> sounding;
    for (int i = 0; i < proc->harpEngine.soundingCount; ++i)
        sounding.insert ({ proc->harpEngine.sounding[(size_t) i].channel, proc->harpEngine.sounding[(size_t) i].note });

    // What comes in passes untouched: no filter (program changes are off and the channel is 3),
    // no learn pass, no engine.
    proc->midiSettings.channel = 3;
    proc->midiSettings.programChange = false;
    const std::vector<Event> input {
        event (0, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 80)),
        event (0, juce::MidiMessage::programChange (2, 9)),
        event (100, juce::MidiMessage::noteOff (1, 72, (juce::uint8) 0)),
        event (200, juce::MidiMessage::controllerEvent (5, 1, 64)),
    };
    const int before = proc->lastInstrument;
    const auto out = run (input, 512, true);

    // The input, with the note-offs after the input's events at sample 0.
    std::vector<Event> passed, offs;
    for (size_t i = 0; i < out.size(); ++i)
        (i < 2 || out[i].sample > 0 ? passed : offs).push_back (out[i]);
    EXPECT_EQ (passed, input);

    std::set<std::pair<int, int>> ended;
    for (const auto& e : offs)
    {
        EXPECT_TRUE (isNoteOff (e)) << e;
        EXPECT_EQ (e.sample, 0);
        ended.insert ({ channelOf (e), noteOf (e) });
    }
    EXPECT_EQ (ended, sounding);
    EXPECT_EQ (proc->harpEngine.soundingCount, 0);
    EXPECT_EQ (proc->lastInstrument, before);

    // A second bypassed block has nothing left to end.
    EXPECT_TRUE (run ({}, 512, true).empty());
}


//==============================================================================
// Changes of instrument.

/** Which channel and note pairs a set of events turns off. */
std::set<std::pair<int, int>> offsIn (const std::vector<Event>& events)
{
    std::set<std::pair<int, int>> out;
    for (const auto& e : events)
        if (isNoteOff (e))
            out.insert ({ channelOf (e), noteOf (e) });
    return out;
}

class InstrumentChange : public AudioBlock
{
protected:
    static constexpr int towerChannel = 5;
    static constexpr int harpChannel = 9;

    void SetUp() override
    {
        AudioBlock::SetUp();
        voice();
    }

    /** Ringer A on its own channel with long notes, the harp on another with long notes. */
    void voice()
    {
        setTower (keld::tarn::ringerRow (0, keld::tarn::fieldChannel), (float) towerChannel);
        setTower (keld::tarn::ringerRow (0, keld::tarn::fieldGate), 2.0f);
        setHarp (keld::rowandel::rowChannelOut, (float) harpChannel);
        setHarp (keld::rowandel::rowGate, 2.0f);
    }

    std::set<std::pair<int, int>> towerSounding() const
    {
        std::set<std::pair<int, int>> out;
        for (const auto& a : proc->towerEngine.active)
            out.insert ({ a.channel, a.note });
        return out;
    }

    std::set<std::pair<int, int>> harpSounding() const
    {
        std::set<std::pair<int, int>> out;
        const auto& h = proc->harpEngine;
        for (int i = 0; i < h.soundingCount; ++i)
            out.insert ({ h.sounding[(size_t) i].channel, h.sounding[(size_t) i].note });
        return out;
    }

    /** Plays a chord on `inst` until the instrument's engines sound notes. */
    void playOn (int inst)
    {
        setTower (keld::tarn::rowInstrument, (float) inst);
        run (chordOn ({ 60, 64, 67 }));
        runUntil ([this, inst]
        {
            const bool tower = inst == theHarp || ! proc->towerEngine.active.empty();
            const bool harp = inst == theTower || proc->harpEngine.soundingCount > 0;
            return tower && harp;
        });
    }
};

TEST_F (InstrumentChange, TheInstrumentLeftEndsItsNotesAfterTheNewOnesOutput)
{
    struct Case
    {
        int from, to;
        bool towerEnded, harpEnded;
    };
    const Case cases[] = {
        { theTower, theHarp, true, false },
        // The tower's notes reached the synthesizer; from now on its note-offs would go to the
        // harp as released keys, so they end here.
        { theTower, towerIntoHarp, true, false },
        { theHarp, theTower, false, true },
        { theHarp, towerIntoHarp, false, true },
        { towerIntoHarp, theTower, false, true },
        { towerIntoHarp, theHarp, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "from " << c.from << " to " << c.to);
        make();
        voice();
        playOn (c.from);

        const auto tower = towerSounding();
        const auto harp = harpSounding();
        ASSERT_EQ (tower.empty(), c.from == theHarp);
        ASSERT_EQ (harp.empty(), c.from == theTower);

        setTower (keld::tarn::rowInstrument, (float) c.to);
        const auto out = run();
        EXPECT_EQ (proc->lastInstrument, c.to);

        // The side buffer holds exactly the note-offs of the engines that were left, at sample 0.
        const auto side = eventsOf (proc->sideBuffer);
        std::set<std::pair<int, int>> expected;
        if (c.towerEnded)
            expected.insert (tower.begin(), tower.end());
        if (c.harpEnded)
            expected.insert (harp.begin(), harp.end());
        EXPECT_EQ (offsIn (side), expected);
        for (const auto& e : side)
        {
            EXPECT_TRUE (isNoteOff (e)) << e;
            EXPECT_EQ (e.sample, 0) << e;
        }

        // They close the block's events at sample 0, after everything the new instrument sent
        // there.
        std::vector<Event> atZero;
        for (const auto& e : out)
            if (e.sample == 0)
                atZero.push_back (e);
        ASSERT_GE (atZero.size(), side.size());
        EXPECT_EQ (std::vector<Event> (atZero.end() - (std::ptrdiff_t) side.size(), atZero.end()), side);

        // The next block ends nothing more for the change.
        run();
        EXPECT_TRUE (proc->sideBuffer.isEmpty());
    }
}

TEST_F (InstrumentChange, TheFirstBlockAfterPreparationEndsNothingForAChange)
{
    playOn (towerIntoHarp);
    proc->prepareToPlay (rate, 512);
    EXPECT_EQ (proc->lastInstrument, -1);

    setTower (keld::tarn::rowInstrument, theHarp);
    run();
    EXPECT_TRUE (proc->sideBuffer.isEmpty());
    EXPECT_EQ (proc->lastInstrument, theHarp);

    // Out-of-range INSTRUMENT values are limited: nothing beyond TOWER INTO HARP exists.
    proc->towerRaw[keld::tarn::rowInstrument]->store (7.0f);
    run();
    EXPECT_EQ (proc->lastInstrument, towerIntoHarp);
    proc->towerRaw[keld::tarn::rowInstrument]->store (-3.0f);
    run();
    EXPECT_EQ (proc->lastInstrument, theTower);
}

TEST_F (InstrumentChange, NoNoteIsLeftSoundingAcrossEveryChange)
{
    // Every change in turn, each instrument with a chord of its own (so that a later note-off
    // of the same pitch cannot hide one that was lost); after a final bypass the synthesizer has
    // heard a note-off for every note-on.
    const int order[] = { theTower, towerIntoHarp, theHarp, theTower, theHarp, towerIntoHarp, theTower, towerIntoHarp };
    std::map<std::pair<int, int>, int> onSynth;
    auto hear = [&] (const std::vector<Event>& events)
    {
        for (const auto& e : events)
        {
            if (isNoteOn (e))
                onSynth[{ channelOf (e), noteOf (e) }] = 1;
            else if (isNoteOff (e))
                onSynth.erase ({ channelOf (e), noteOf (e) });
        }
    };

    std::vector<int> previous;
    int root = 36;
    for (int inst : order)
    {
        setTower (keld::tarn::rowInstrument, (float) inst);
        std::vector<Event> input;
        for (int n : previous)
            input.push_back (event (0, juce::MidiMessage::noteOff (1, n, (juce::uint8) 0)));
        previous = { root, root + 3, root + 7 };
        for (int n : previous)
            input.push_back (event (0, juce::MidiMessage::noteOn (1, n, (juce::uint8) 100)));
        root += 8;

        hear (run (input));
        for (int i = 0; i < 60; ++i)
            hear (run());
    }
    hear (run ({}, 512, true));
    EXPECT_TRUE (onSynth.empty()) << onSynth.size() << " notes left sounding";
}

//==============================================================================
// TOWER INTO HARP.

TEST_F (InstrumentChange, TowerIntoHarpPlaysTheTowersNotesAsStrings)
{
    setTower (keld::tarn::rowInstrument, towerIntoHarp);
    setHarp (keld::rowandel::rowOctaves, 1.0f);

    std::set<int> rung;  // every note the tower rang
    std::vector<Event> all = run (chordOn ({ 60, 64, 67 }));
    for (int i = 0; i < 400; ++i)
    {
        for (const auto& a : proc->towerEngine.active)
            rung.insert (a.note);
        auto out = run();
        all.insert (all.end(), out.begin(), out.end());

        // The harp's keys are notes the tower is ringing, never the player's chord as such.
        for (int k = 0; k < proc->harpEngine.held.count; ++k)
        {
            const int key = proc->harpEngine.held.keys[(size_t) k].note;
            bool ringing = false;
            for (const auto& a : proc->towerEngine.active)
                ringing = ringing || a.note == key;
            for (const auto& e : eventsOf (proc->harpEngine.output)) // the harp's input, kept after the exchange
                ringing = ringing || ((isNoteOn (e) || isNoteOff (e)) && noteOf (e) == key);
            EXPECT_TRUE (ringing) << "harp key " << key << " is not a tower note";
        }
    }
    ASSERT_FALSE (rung.empty());

    int harpNotes = 0;
    for (const auto& e : all)
    {
        if (! isNoteOn (e) && ! isNoteOff (e))
            continue;
        EXPECT_NE (channelOf (e), towerChannel) << "a tower note went out directly: " << e;
        if (isNoteOn (e))
        {
            EXPECT_EQ (channelOf (e), harpChannel) << e;
            EXPECT_TRUE (rung.count (noteOf (e)) > 0) << "the harp played a note the tower never rang: " << e;
            ++harpNotes;
        }
    }
    EXPECT_GT (harpNotes, 20);
}

TEST_F (InstrumentChange, TowerIntoHarpLetsThroughWhatTheHarpPasses)
{
    // The tower's notes leave unchanged where the harp passes its input on: another listening
    // channel, outside its key range, or THRU.
    struct Case
    {
        const char* name;
        int row;
        float value;
        bool harpPlays;
    };
    const Case cases[] = {
        { "harp listens on another channel", keld::rowandel::rowChannelIn, 6.0f, false },
        { "tower notes below the harp's keys", keld::rowandel::rowLowKey, 127.0f, false },
        { "THRU", keld::rowandel::rowThru, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        make();
        voice();
        setTower (keld::tarn::rowInstrument, towerIntoHarp);
        setHarp (c.row, c.value);

        std::map<std::pair<int, int>, int> onSynth;
        int towerOns = 0, harpOns = 0;
        auto hear = [&] (const std::vector<Event>& events)
        {
            for (const auto& e : events)
            {
                if (isNoteOn (e))
                {
                    ++onSynth[{ channelOf (e), noteOf (e) }];
                    (channelOf (e) == towerChannel ? towerOns : harpOns) += 1;
                }
                else if (isNoteOff (e))
                    onSynth.erase ({ channelOf (e), noteOf (e) });
            }
        };

        hear (run (chordOn ({ 60, 64, 67 })));
        for (int i = 0; i < 300; ++i)
            hear (run());
        EXPECT_GT (towerOns, 10);
        EXPECT_EQ (harpOns > 0, c.harpPlays);

        // Every note that went out is ended by a bypass.
        hear (run ({}, 512, true));
        EXPECT_TRUE (onSynth.empty()) << onSynth.size() << " notes left sounding";
    }
}

TEST_F (InstrumentChange, APanicLeavesNothingSounding)
{
    // Controller 123 in a block where a held-over canon copy is due after it: the copy's
    // note-on must not outlive the panic's note-offs.
    for (int inst : { theHarp, towerIntoHarp })
    {
        SCOPED_TRACE (inst);
        make();
        voice();
        setTower (keld::tarn::rowInstrument, (float) inst);
        setHarp (keld::rowandel::rowCanonOn, 1.0f);
        setHarp (keld::rowandel::rowCanonChannel, 3.0f);
        setHarp (keld::rowandel::rowCanonDelay, 8.0f);  // 1 BAR: copies wait in the queue

        std::map<std::pair<int, int>, int> onSynth;
        auto hear = [&] (const std::vector<Event>& events)
        {
            for (const auto& e : events)
            {
                if (isNoteOn (e))
                    onSynth[{ channelOf (e), noteOf (e) }] = e.sample;
                else if (isNoteOff (e))
                    onSynth.erase ({ channelOf (e), noteOf (e) });
            }
        };

        hear (run (chordOn ({ 60, 64, 67 })));
        auto firstDue = [this]
        {
            int first = std::numeric_limits<int>::max();
            for (int i = 0; i < proc->harpEngine.queuedCount; ++i)
                first = std::min (first, proc->harpEngine.queuedNotes[(size_t) i].sample);
            return first;
        };
        hear (runUntil ([&] { return firstDue() > 64 && firstDue() < 2000; }, 2000));

        // The next block reaches just past the first copy; the panic comes before it.
        hear (run ({ event (10, juce::MidiMessage::allNotesOff (1)) }, firstDue() + 32));
        for (int i = 0; i < 20; ++i)
            hear (run());

        for (const auto& [key, at] : onSynth)
            ADD_FAILURE() << "channel " << key.first << " note " << key.second << " left sounding (note-on at " << at << ")";
    }
}

//==============================================================================
// Real time.

TEST_F (AudioBlock, TenThousandBlocksAllocateNothingAfterWarmUp)
{
    make (juce::AudioProcessor::wrapperType_Standalone);
    // Everything in the block's path that has a buffer: a filter that rebuilds the MIDI, both
    // engines, long and short notes, ratchets and a canon, MPE.
    proc->midiSettings.channel = 0;
    proc->midiSettings.programChange = false;
    setTower (keld::tarn::rowMpe, 1.0f);
    setTower (keld::tarn::rowTuning, 1.0f);
    for (int r = 0; r < 4; ++r)
        setTower (keld::tarn::ringerRow (r, keld::tarn::fieldOn), 1.0f);
    setHarp (keld::rowandel::rowCanonOn, 1.0f);
    setHarp (keld::rowandel::rowRate, 0.0f);

    const std::vector<Event> chord = chordOn ({ 55, 60, 64, 67, 71 });
    std::vector<Event> release;
    for (const auto& e : chord)
        release.push_back (event (300, juce::MidiMessage::noteOff (1, noteOf (e), (juce::uint8) 0)));

    std::vector<Event> input;
    size_t allocations = 0;
    int blocksCounted = 0;
    for (int block = 0; block < 10000 + 300; ++block)
    {
        // A new instrument every 700 blocks; the chord struck again every 100, released every 100
        // between; controllers and a program change now and then.
        if (block % 700 == 0)
            setTower (keld::tarn::rowInstrument, (float) ((block / 700) % 3));
        input.clear();
        if (block % 100 == 0)
            input = chord;
        if (block % 100 == 97)
            input = release;
        if (block % 10 == 3)
            input.push_back (event (17, juce::MidiMessage::controllerEvent (1, 1, block % 128)));
        if (block % 333 == 5)
            input.push_back (event (40, juce::MidiMessage::programChange (1, 3)));

        midi.clear();
        for (const auto& e : input)
            midi.addEvent (e.bytes.data(), (int) e.bytes.size(), e.sample);
        audio.setSize (2, 512, false, false, true);

        const bool counted = block >= 300;  // warm-up: the buffers settle in every instrument
        keld::test::AllocationCounter counter;
        proc->processBlock (audio, midi);
        if (counted)
        {
            allocations += counter.count();
            ++blocksCounted;
        }
    }
    EXPECT_EQ (blocksCounted, 10000);
    EXPECT_EQ (allocations, 0u);
}

TEST_F (AudioBlock, ABusyLockNeverHoldsUpTheBlock)
{
    // The editor or a writer holding a slot's or a snapshot's lock: the block goes on with what it
    // has and hands over later.
    make (juce::AudioProcessor::wrapperType_Standalone);
    setTower (keld::tarn::rowInstrument, towerIntoHarp);
    proc->currentHeld.material.town = { { 62, 65, 69 } };
    proc->postHeld();

    {
        const juce::SpinLock::ScopedLockType a (keld::PendingSlotProbe::lockOf (proc->towerEngine.pendingMaterial));
        const juce::SpinLock::ScopedLockType b (keld::PendingSlotProbe::lockOf (proc->harpEngine.pendingLanes));
        const juce::SpinLock::ScopedLockType c (proc->towerEngine.viewLock);
        const juce::SpinLock::ScopedLockType d (proc->harpEngine.viewLock);
        for (int i = 0; i < 4; ++i)
            run (chordOn ({ 60 }));
        EXPECT_TRUE (proc->towerEngine.pendingMaterial.isWaiting());
        EXPECT_TRUE (proc->harpEngine.pendingLanes.isWaiting());
    }

    run();
    EXPECT_FALSE (proc->towerEngine.pendingMaterial.isWaiting());
    EXPECT_FALSE (proc->harpEngine.pendingLanes.isWaiting());
    EXPECT_EQ (proc->towerEngine.material.townCount, 1);
}

} // namespace
