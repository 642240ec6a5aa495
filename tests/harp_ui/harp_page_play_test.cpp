// Playing the harp from its page: controls of the page move the parameters, and the engine plays
// what they say in the processor's next blocks.
#include "harp_ui/HarpPage.h"

#include "processor/PluginProcessor.h"
#include "ui/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
using keld::rowandel::ui::HarpPage;
namespace ui = keld::test::ui;
namespace harp = keld::rowandel;

// One note-on read back from the processor's output: its note number, its velocity and its MIDI
// channel, counted from 1 as juce::MidiMessage counts them.
struct NoteOn
{
    int note, velocity, channel;
};

// Each test starts with the processor prepared and its instrument row set to the harp, and with a
// page built over it that has no status function and is given a size.
class PlayFromThePage : public keld::test::ui::LookTest
{
protected:
    KeldTarnProcessor processor;
    std::unique_ptr<HarpPage> page;
    juce::AudioBuffer<float> audio { 2, 512 };
    juce::MidiBuffer midi;

    void SetUp() override
    {
        // Prepared at 48 kHz with 512-sample blocks, the same size as `audio`, so each
        // processBlock call is one full block.
        processor.prepareToPlay (48000.0, 512);
        auto* instrument = processor.towerParams[keld::tarn::rowInstrument];
        instrument->setValueNotifyingHost (instrument->convertTo0to1 (1.0f)); // THE HARP
        page = std::make_unique<HarpPage> (processor, nullptr);
        page->setBounds (0, 0, 1000, 640);
    }

    /** Runs `blocks` blocks of 512 samples, the first with `input`; returns the notes struck. */
    std::vector<NoteOn> play (int blocks, const std::vector<juce::MidiMessage>& input = {})
    {
        std::vector<NoteOn> struck;
        for (int b = 0; b < blocks; ++b)
        {
            // processBlock replaces the buffer's contents with its output, so the buffer is
            // cleared every block and what is read after the call is only what the harp sent. The
            // input goes in at sample 0 of block 0 only. No note-off is ever sent, so those keys
            // stay held in every later block and in later play() calls.
            midi.clear();
            if (b == 0)
                for (const auto& m : input)
                    midi.addEvent (m, 0);
            processor.processBlock (audio, midi);
            for (const auto m : midi)
            {
                const auto message = m.getMessage();
                if (message.isNoteOn())
                    struck.push_back ({ message.getNoteNumber(), message.getVelocity(), message.getChannel() });
            }
        }
        return struck;
    }

    // A set, so neither the order the strings were struck in nor how often each sounded matters:
    // only which notes sounded.
    static std::set<int> notesOf (const std::vector<NoteOn>& struck)
    {
        std::set<int> notes;
        for (const auto& n : struck)
            notes.insert (n.note);
        return notes;
    }

    // Presses hold key `key` with a left-button mouse-down 10 px inside it. release() sends the
    // mouse-up with no buttons, so the key counts as held only between the two calls.
    void press (int key) { auto& k = page->holdKeys[(size_t) key]; k.mouseDown (ui::mouseEvent (k, { 10, 10 }, ui::leftButton(), { 10, 10 })); }
    void release (int key) { auto& k = page->holdKeys[(size_t) key]; k.mouseUp (ui::mouseEvent (k, { 10, 10 }, {}, { 10, 10 })); }
};

TEST_F (PlayFromThePage, AHoldKeyBendsWhatTheHarpPlaysOnlyWhileItIsHeld)
{
    page->octaves.setValue (1.0, juce::sendNotificationSync); // one octave: the chord's own strings
    // 60 blocks of 512 samples are 30720 samples, 0.64 s at 48 kHz, long enough for several steps
    // of the held chord.
    const auto plain = play (60, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
                                   juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    EXPECT_EQ (notesOf (plain), (std::set<int> { 60, 64 }));

    press (1); // OCT +
    const auto held = play (60);
    ASSERT_FALSE (held.empty());
    // OCT + raises every string by 12 semitones: 60 becomes 72 and 64 becomes 76, and no unraised
    // note may sound.
    EXPECT_EQ (notesOf (held), (std::set<int> { 72, 76 }));

    release (1);
    play (6); // the step that was under way when the key went
    // The chord is still held from the first play() call, so the same notes come back without OCT
    // + in them.
    EXPECT_EQ (notesOf (play (60)), (std::set<int> { 60, 64 }));
}

TEST_F (PlayFromThePage, KnobsAndBoxesOfThePageReachTheEngine)
{
    page->octaves.setValue (1.0, juce::sendNotificationSync);
    page->velocityFrom.setSelectedId (2, juce::sendNotificationSync); // FIXED
    page->velocity.setValue (40.0, juce::sendNotificationSync);
    page->channelOut.setValue (5.0, juce::sendNotificationSync);

    // The key is played at velocity 110 on channel 1, so each check below shows the page's values
    // winning: velocity 40 from FIXED and channel 5 from CHANNEL OUT.
    const auto struck = play (60, { juce::MidiMessage::noteOn (1, 67, (juce::uint8) 110) });
    ASSERT_FALSE (struck.empty());
    for (const auto& n : struck)
    {
        EXPECT_EQ (n.note, 67);
        EXPECT_EQ (n.velocity, 40);
        EXPECT_EQ (n.channel, 5);
    }
    // The block's own copy of the values is what the page set.
    EXPECT_EQ (processor.harpValues[harp::rowVelocity], 40.0f);
    // Choice id 2 in the box is choice index 1, so the velocity-mode row holds 1.
    EXPECT_EQ (processor.harpValues[harp::rowVelMode], 1.0f);
}

TEST_F (PlayFromThePage, ResetFromTheModuleMenuPlaysTheDefaultsAgain)
{
    page->octaves.setValue (1.0, juce::sendNotificationSync);
    page->channelOut.setValue (7.0, juce::sendNotificationSync);
    const auto before = play (40, { juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) });
    ASSERT_FALSE (before.empty());
    EXPECT_EQ (before.back().channel, 7);

    // Page 3 is the MIDI page (its tab reads MIDI), and the module menu is used from there.
    page->showPage (3);
    const auto midiModule = page->modules().back();
    // Choice 2 of the last module's menu. The checks below expect it to bring CHANNEL OUT back to
    // 1, undoing the 7 set above.
    page->applyModuleChoice (midiModule.name, midiModule.params, midiModule.onParam, 2);
    // These blocks are thrown away because a step under way may still use the old values. Key 62
    // is still held, so the blocks after them play it with the defaults.
    play (6);
    const auto after = play (40);
    ASSERT_FALSE (after.empty());
    for (const auto& n : after)
        EXPECT_EQ (n.channel, 1);
}
} // namespace
