#include "processor/PluginProcessor.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using Link = keld::MidiMap::Link;

namespace
{
constexpr int latchRow = 7;  // tower LATCH, a toggle
constexpr int tempoRow = 9;  // tower TEMPO, a real skewed around 112 on 40..240
constexpr int bobTarget = 100003;

class MidiLearn : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
    juce::StringArray statuses;
    std::unique_ptr<KeldTarnProcessor> proc;

    MidiLearn()
    {
        juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Harbrook").deleteRecursively();
        proc = std::make_unique<KeldTarnProcessor>();
        proc->statusCallback = [this] (const juce::String& s) { statuses.add (s); };
    }

    keld::MidiMap& map() { return *proc->midiMap; }

    juce::File mapFile() const { return proc->midiMap->defaultFile(); }

    /** One pass of the learn step over controller messages (channel, cc, value). */
    void controllers (std::initializer_list<std::array<int, 3>> messages)
    {
        juce::MidiBuffer midi;
        int pos = 0;
        for (const auto& m : messages)
            midi.addEvent (juce::MidiMessage::controllerEvent (m[0], m[1], m[2]), pos++);
        proc->applyMidiLearn (midi);
    }

    void tick() { static_cast<juce::Timer&> (*proc).timerCallback(); }

    int slot (int channel, int cc) const { return proc->midiMap->linkSlots[(size_t) keld::MidiMap::slotOf (channel, cc)].load(); }

    void link (int channel, int cc, int target) { map().linkSlots[(size_t) keld::MidiMap::slotOf (channel, cc)].store (target + 1); }

    float plain (int target) const
    {
        auto* p = proc->midiMap->params[(size_t) target];
        return p->convertFrom0to1 (p->getValue());
    }
};
} // namespace

//==============================================================================
TEST_F (MidiLearn, LearnLinksReportsAndWritesTheFile)
{
    const float tempoBefore = plain (tempoRow);
    link (3, 50, tempoRow); // an older TEMPO link goes when TEMPO is learned anew

    map().learnTarget = tempoRow;
    controllers ({ { 1, 7, 30 } });

    EXPECT_EQ (slot (1, 7), tempoRow + 1);
    EXPECT_EQ (slot (3, 50), 0);
    EXPECT_EQ (map().learnTarget.load(), -1);
    EXPECT_EQ (map().lastLearned.load(), keld::MidiMap::slotOf (1, 7) + 1);
    EXPECT_EQ (plain (tempoRow), tempoBefore); // the learning message moves nothing
    EXPECT_FALSE (mapFile().exists());          // nothing is written from the audio side

    tick();
    EXPECT_EQ (statuses, juce::StringArray ("MIDI  |  TEMPO  <  CC 7, CHANNEL 1"));
    EXPECT_EQ (map().lastLearned.load(), 0);
    EXPECT_TRUE (mapFile().loadFileAsString().contains ("<LINK channel=\"1\" cc=\"7\" param=\"tempo\"/>"));
    EXPECT_FALSE (mapFile().loadFileAsString().contains ("cc=\"50\""));

    // The next message of that controller moves TEMPO.
    controllers ({ { 1, 7, 127 } });
    EXPECT_FLOAT_EQ (plain (tempoRow), 240.0f);

    // A quiet tick reports nothing more.
    tick();
    EXPECT_EQ (statuses.size(), 1);
}

TEST_F (MidiLearn, StatusNamesHarpTargetsActionsAndHighChannels)
{
    const struct { int target, channel, cc; const char* status; } cases[] {
        { 83, 16, 127, "MIDI  |  HARP MODE  <  CC 127, CHANNEL 16" },
        { 100000, 2, 0, "MIDI  |  RANDOM  <  CC 0, CHANNEL 2" },
        { 100004, 10, 64, "MIDI  |  SINGLE  <  CC 64, CHANNEL 10" },
    };

    for (const auto& c : cases)
    {
        statuses.clear();
        map().learnTarget = c.target;
        controllers ({ { c.channel, c.cc, 0 } });
        tick();
        EXPECT_EQ (statuses, juce::StringArray (c.status));
    }
    EXPECT_EQ (proc->towerEngine.pendingCall.load(), keld::tarn::Call::plain); // learning an action fires nothing
    EXPECT_FALSE (proc->randomRequested);
}

TEST_F (MidiLearn, OneControllerPerTarget)
{
    // A second target learned on the same controller replaces the first.
    map().learnTarget = tempoRow;
    controllers ({ { 1, 10, 0 } });
    map().learnTarget = latchRow;
    controllers ({ { 1, 10, 0 } });
    EXPECT_EQ (map().getLinks(), (std::vector<Link> { { 1, 10, latchRow } }));

    // Relearning a target on a new controller frees its old one.
    map().learnTarget = latchRow;
    controllers ({ { 2, 11, 0 } });
    EXPECT_EQ (map().getLinks(), (std::vector<Link> { { 2, 11, latchRow } }));

    // Only the first controller of a block is learned; the next one in the same block acts.
    map().learnTarget = tempoRow;
    controllers ({ { 4, 1, 0 }, { 4, 1, 127 } });
    EXPECT_EQ (map().getLinks(), (std::vector<Link> { { 2, 11, latchRow }, { 4, 1, tempoRow } }));
    EXPECT_FLOAT_EQ (plain (tempoRow), 240.0f);

    // A cancelled learn leaves controllers alone.
    map().learnTarget = 0;
    map().learnTarget = -1;
    controllers ({ { 5, 5, 90 } });
    EXPECT_EQ (slot (5, 5), 0);
}

TEST_F (MidiLearn, MappedControllersMoveTheirParameters)
{
    const int velMode = 83 + 7;   // harp "velMode": a choice of two, flips like a toggle
    ASSERT_EQ (map().params[(size_t) velMode]->getParameterID(), "harp_velMode");
    const int colourRow = 3;
    ASSERT_EQ (map().params[(size_t) colourRow]->getParameterID(), "colour");

    link (1, 1, latchRow);
    link (1, 2, velMode);
    link (1, 3, tempoRow);
    link (1, 4, colourRow);

    // Toggles flip on a rise through 64 only: 0, 127, 0, 127, 127 flips twice; 63 -> 64 is a rise.
    const float latchStart = plain (latchRow);
    const struct { int value; bool flipped; } latchSteps[] {
        { 0, false }, { 127, true }, { 0, true }, { 127, false }, { 127, false }, { 63, false }, { 64, true }, { 100, true },
    };
    for (const auto& step : latchSteps)
    {
        controllers ({ { 1, 1, step.value } });
        controllers ({ { 1, 2, step.value } });
        EXPECT_EQ (plain (latchRow) != latchStart, step.flipped) << step.value;
        EXPECT_EQ (plain (velMode) != 0.0f, step.flipped) << step.value;
    }

    // Other parameters follow v / 127 of their normalised travel, so a skewed real is skewed:
    // TEMPO's travel puts 112 at its middle, where a straight line would give 140.
    auto* tempo = map().params[(size_t) tempoRow];
    for (int v : { 0, 1, 64, 100, 127 })
    {
        controllers ({ { 1, 3, v }, { 1, 4, v } });
        EXPECT_NEAR (tempo->getValue(), (float) v / 127.0f, 1.0e-4f) << v;
        EXPECT_NEAR (plain (tempoRow), tempo->convertFrom0to1 ((float) v / 127.0f), 1.0e-3f) << v;
        EXPECT_NEAR (plain (colourRow), (float) v / 127.0f, 1.0e-4f) << v;
    }
    controllers ({ { 1, 3, 0 } });
    EXPECT_FLOAT_EQ (plain (tempoRow), 40.0f);
    controllers ({ { 1, 3, 64 } });
    EXPECT_NEAR (plain (tempoRow), 112.0f, 2.0f);
    controllers ({ { 1, 3, 127 } });
    EXPECT_FLOAT_EQ (plain (tempoRow), 240.0f);

    // The same controller on another channel, or another controller, moves nothing.
    controllers ({ { 2, 3, 0 }, { 1, 5, 0 } });
    EXPECT_FLOAT_EQ (plain (tempoRow), 240.0f);
}

TEST_F (MidiLearn, ActionsFireOncePerRise)
{
    link (1, 20, bobTarget);

    // Every last value starts at 0, so a first message of 100 is a rise.
    controllers ({ { 1, 20, 100 } });
    EXPECT_EQ (map().pendingAction.load(), 3);
    EXPECT_EQ (proc->towerEngine.pendingCall.load(), keld::tarn::Call::plain); // the call waits for the timer
    tick();
    EXPECT_EQ (proc->towerEngine.pendingCall.load(), keld::tarn::Call::bob);
    EXPECT_EQ (statuses, juce::StringArray ("MIDI  |  BOB"));

    // Held high or moving above 64: nothing more.
    proc->towerEngine.pendingCall = keld::tarn::Call::plain;
    controllers ({ { 1, 20, 127 }, { 1, 20, 64 }, { 1, 20, 90 } });
    tick();
    EXPECT_EQ (proc->towerEngine.pendingCall.load(), keld::tarn::Call::plain);
    EXPECT_EQ (statuses.size(), 1);

    // Down and up again: fires again.
    controllers ({ { 1, 20, 10 }, { 1, 20, 70 } });
    tick();
    EXPECT_EQ (proc->towerEngine.pendingCall.load(), keld::tarn::Call::bob);
    EXPECT_EQ (statuses.size(), 2);

    // SINGLE and RANDOM; RANDOM reports nothing and waits for the editor.
    link (1, 21, 100004);
    link (1, 22, 100000);
    controllers ({ { 1, 21, 127 } });
    tick();
    EXPECT_EQ (proc->towerEngine.pendingCall.load(), keld::tarn::Call::single);
    EXPECT_EQ (statuses[statuses.size() - 1], "MIDI  |  SINGLE");

    statuses.clear();
    controllers ({ { 1, 22, 127 } });
    tick();
    EXPECT_TRUE (proc->randomRequested);
    EXPECT_TRUE (statuses.isEmpty());
}

TEST_F (MidiLearn, ProgramChangesAndPresetStepsLoadFactoryPrograms)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 7), 0);
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 1); // a later one wins
    proc->applyMidiLearn (midi);
    EXPECT_EQ (map().pendingProgram.load(), 5);

    tick();
    EXPECT_EQ (proc->currentHeld.factory, 5);
    EXPECT_EQ (statuses, juce::StringArray ("MIDI  |  PROGRAM 5  |  " + proc->getProgramName (5).toUpperCase()));
    EXPECT_EQ (map().pendingProgram.load(), -1);

    // NEXT and PREVIOUS PRESET wrap around the 149 programs.
    link (1, 30, 100001);
    link (1, 31, 100002);
    const struct { int from, cc, to; } steps[] {
        { 148, 30, 0 }, { 0, 31, 148 }, { 5, 30, 6 }, { 40, 31, 39 },
    };
    for (const auto& step : steps)
    {
        proc->loadFactoryPreset (step.from);
        statuses.clear();
        controllers ({ { 1, step.cc, 0 }, { 1, step.cc, 127 } });
        tick();
        EXPECT_EQ (proc->currentHeld.factory, step.to) << step.from;
        EXPECT_EQ (statuses, juce::StringArray ("MIDI  |  " + proc->getProgramName (step.to).toUpperCase())) << step.from;
    }
    EXPECT_EQ (proc->getProgramName (0), "INIT");

    // In one tick the program change comes first and NEXT PRESET steps on from it.
    statuses.clear();
    juce::MidiBuffer both;
    both.addEvent (juce::MidiMessage::controllerEvent (1, 30, 0), 0);
    both.addEvent (juce::MidiMessage::controllerEvent (1, 30, 127), 1);
    both.addEvent (juce::MidiMessage::programChange (1, 20), 2);
    proc->applyMidiLearn (both);
    tick();
    EXPECT_EQ (proc->currentHeld.factory, 21);
    EXPECT_EQ (statuses.size(), 2);
}

TEST_F (MidiLearn, WithoutAnEditorActionsStillHappen)
{
    proc->statusCallback = nullptr;
    link (1, 20, bobTarget);
    map().learnTarget = 0;
    controllers ({ { 2, 2, 0 }, { 1, 20, 127 } });
    tick();
    EXPECT_EQ (proc->towerEngine.pendingCall.load(), keld::tarn::Call::bob);
    EXPECT_TRUE (mapFile().existsAsFile());
}

TEST_F (MidiLearn, ThePassKeepsEveryEvent)
{
    link (1, 1, tempoRow);
    map().learnTarget = latchRow;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 2, 5), 1);  // learned
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 2); // mapped
    midi.addEvent (juce::MidiMessage::programChange (3, 9), 3);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 4);
    const auto before = midi;

    proc->applyMidiLearn (midi);

    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto a = midi.begin();
    for (auto b = before.begin(); b != before.end(); ++a, ++b)
    {
        EXPECT_EQ ((*a).samplePosition, (*b).samplePosition);
        EXPECT_EQ ((*a).getMessage().getDescription(), (*b).getMessage().getDescription());
    }
    EXPECT_EQ (slot (1, 2), latchRow + 1);
    EXPECT_EQ (map().pendingProgram.load(), 9);
}

TEST_F (MidiLearn, ThePassAllocatesNothing)
{
    link (1, 1, tempoRow);
    link (1, 2, latchRow);
    link (1, 3, bobTarget);

    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    const auto fill = [&midi] (int value)
    {
        midi.clear();
        for (int cc = 1; cc <= 4; ++cc)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, value), cc);
        midi.addEvent (juce::MidiMessage::programChange (1, 3), 5);
    };

    fill (0);
    proc->applyMidiLearn (midi); // warm-up

    for (int value : { 127, 0, 127 })
    {
        fill (value);
        map().learnTarget = 100002;
        keld::test::AllocationCounter counter;
        proc->applyMidiLearn (midi);
        EXPECT_EQ (counter.count(), 0u) << value;
    }
}

TEST_F (MidiLearn, NothingIsLearnedWhileBypassed)
{
    proc->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> audio (2, 256);

    link (1, 1, tempoRow);
    const float tempoBefore = plain (tempoRow);
    map().learnTarget = latchRow;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 1);
    proc->processBlockBypassed (audio, midi);

    EXPECT_EQ (map().learnTarget.load(), latchRow); // still waiting
    EXPECT_EQ (slot (1, 7), 0);
    EXPECT_EQ (plain (tempoRow), tempoBefore);       // mapped controllers move nothing

    // The next normal block learns its first controller.
    juce::MidiBuffer next;
    next.addEvent (juce::MidiMessage::controllerEvent (2, 9, 1), 0);
    proc->processBlock (audio, next);
    EXPECT_EQ (map().learnTarget.load(), -1);
    EXPECT_EQ (slot (2, 9), latchRow + 1);
    proc->releaseResources();
}

TEST_F (MidiLearn, ControllersFilteredOutByTheListeningChannelAreNeitherLearnedNorApplied)
{
    proc->prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    proc->midiSettings.channel = 3;

    link (1, 1, tempoRow);
    const float tempoBefore = plain (tempoRow);
    map().learnTarget = latchRow;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    proc->processBlock (audio, midi);
    EXPECT_EQ (map().learnTarget.load(), latchRow);
    EXPECT_EQ (plain (tempoRow), tempoBefore);

    juce::MidiBuffer onThree;
    onThree.addEvent (juce::MidiMessage::controllerEvent (3, 1, 127), 0);
    proc->processBlock (audio, onThree);
    EXPECT_EQ (slot (3, 1), latchRow + 1);
    proc->releaseResources();
}

//==============================================================================
namespace
{
/** Notes on which threads a parameter's listeners were told of changes. */
struct ThreadWatch final : juce::AudioProcessorParameter::Listener,
                           juce::AudioProcessorListener
{
    void parameterValueChanged (int, float) override { note(); }
    void parameterGestureChanged (int, bool) override {}
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { note(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void note()
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++onMessageThread;
        else
            ++elsewhere;
    }

    std::atomic<int> onMessageThread { 0 }, elsewhere { 0 };
};
} // namespace

TEST_F (MidiLearn, ControllersMoveTheEnginesAtOnceAndTellTheHostAndEditorFromTheMessageThread)
{
    proc->prepareToPlay (48000.0, 256);
    auto& apvts = proc->apvts;

    // Every parameter has a controller: parameter i listens to controller i % 128 of channel
    // 1 + i / 128 (TEMPO, a skewed real, to controller 9; LATCH, a toggle, to 7).
    const int numParams = (int) map().params.size();
    for (int i = 0; i < numParams; ++i)
        link (1 + i / 128, i % 128, i);

    // The editor and its controls listen, and so does a host.
    auto* previousLook = &juce::LookAndFeel::getDefaultLookAndFeel();
    std::unique_ptr<juce::AudioProcessorEditor> editor (proc->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    juce::Slider tempoSlider;
    juce::AudioProcessorValueTreeState::SliderAttachment tempoAttachment (apvts, "tempo", tempoSlider);
    ThreadWatch watch;
    for (auto* p : map().params)
        p->addListener (&watch);
    proc->addListener (&watch);

    juce::AudioBuffer<float> audio (2, 256);

    juce::MidiBuffer midi;

    /** Plays `values.size()` blocks on an audio thread of their own, block b moving every
        controller to values[b] (none when it is -1); returns the heap calls the blocks made there
        (filling the block's MIDI, the host's work, is not counted). */
    const auto playBlocks = [&] (const std::vector<int>& values)
    {
        std::size_t heapCalls = 0;
        std::thread audioThread ([&]
        {
            for (const int value : values)
            {
                midi.clear();
                for (int i = 0; value >= 0 && i < numParams; ++i)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1 + i / 128, i % 128, value), i);

                keld::test::AllocationCounter counter;
                proc->processBlock (audio, midi);
                heapCalls += counter.count();
            }
        });
        audioThread.join();
        return heapCalls;
    };

    playBlocks ({ -1, -1 }); // warm-up: the engines' first blocks

    // The block a controller moves in plays its value, and the blocks after it keep playing it
    // before anyone was told; nothing on the audio thread takes the heap or tells a listener.
    EXPECT_EQ (playBlocks ({ 127 }), 0u);
    EXPECT_FLOAT_EQ (proc->towerValues[(size_t) tempoRow], 240.0f);
    EXPECT_FLOAT_EQ (proc->harpValues[(size_t) keld::rowandel::rowTempo], 240.0f);
    EXPECT_FLOAT_EQ (proc->towerValues[(size_t) latchRow], 1.0f - proc->towerRaw[(size_t) latchRow]->load());
    EXPECT_EQ (playBlocks ({ -1, -1, 0, 64, 127, -1 }), 0u);
    EXPECT_FLOAT_EQ (proc->towerValues[(size_t) tempoRow], 240.0f);
    EXPECT_EQ (watch.elsewhere.load(), 0) << "a listener was told on the audio thread";
    EXPECT_EQ (watch.onMessageThread.load(), 0);

    // The timer tells them, on the message thread: the parameter tree, its controls and the host.
    tick();
    EXPECT_EQ (watch.elsewhere.load(), 0);
    EXPECT_GE (watch.onMessageThread.load(), numParams);
    EXPECT_FLOAT_EQ (apvts.getRawParameterValue ("tempo")->load(), 240.0f);
    EXPECT_FLOAT_EQ ((float) tempoSlider.getValue(), 240.0f);
    EXPECT_FLOAT_EQ ((float) apvts.copyState().getChildWithProperty ("id", "tempo").getProperty ("value"), 240.0f);
    for (int i = 0; i < numParams; ++i)
        EXPECT_FALSE (map().isUnannounced ((size_t) i)) << i;

    // Announced, the tree's copy is what plays; a quiet tick tells nobody again.
    const int told = watch.onMessageThread.load();
    EXPECT_EQ (playBlocks ({ -1 }), 0u);
    EXPECT_FLOAT_EQ (proc->towerValues[(size_t) tempoRow], 240.0f);
    tick();
    EXPECT_EQ (watch.onMessageThread.load(), told);

    for (auto* p : map().params)
        p->removeListener (&watch);
    proc->removeListener (&watch);
    proc->editorBeingDeleted (editor.get());
    editor.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (previousLook);
}

TEST_F (MidiLearn, AStateSavedBeforeTheTimerTellsOfAMoveHoldsWhatPlays)
{
    proc->prepareToPlay (48000.0, 256);
    link (1, 9, tempoRow);
    link (1, 7, latchRow);
    const float tempoBefore = proc->towerRaw[(size_t) tempoRow]->load();
    const float latchBefore = proc->towerRaw[(size_t) latchRow]->load();
    ASSERT_NE (tempoBefore, 240.0f);

    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 9, 127), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 1);
    proc->processBlock (audio, midi);
    ASSERT_TRUE (map().isUnannounced ((size_t) tempoRow));

    // The host saves before the timer has told the parameter tree: the state holds the moved
    // values, and saving it told nobody.
    juce::MemoryBlock state;
    proc->getStateInformation (state);
    EXPECT_FLOAT_EQ (proc->towerRaw[(size_t) tempoRow]->load(), tempoBefore);
    EXPECT_TRUE (map().isUnannounced ((size_t) tempoRow));

    KeldTarnProcessor reopened;
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (reopened.towerRaw[(size_t) tempoRow]->load(), 240.0f);
    EXPECT_FLOAT_EQ (reopened.towerRaw[(size_t) latchRow]->load(), 1.0f - latchBefore);

    // Once told, the tree holds the same.
    tick();
    EXPECT_FLOAT_EQ (proc->towerRaw[(size_t) tempoRow]->load(), 240.0f);
    EXPECT_FLOAT_EQ (proc->towerRaw[(size_t) latchRow]->load(), 1.0f - latchBefore);
}
