// Inputs the fuzz programs (tests/fuzz) found faults with, kept as small fixtures.
//
// Broken UTF-8 in a file or a state blob: the framework's XML reader steps over a multi-byte
// character by its lead byte alone, so a lead byte near the end of the text made it read past the
// end of its buffer. Text that is not well-formed UTF-8 is not an XML document: every reader
// refuses it and changes nothing, as it does with any other text that does not parse.

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace
{
struct BrokenText
{
    const char* what;
    std::string text;
};

// Each a document the readers would take whole, but for one broken character.
const BrokenText brokenTexts[] {
    { "a lead byte at the very end", "\xf9" },
    { "a lead byte that claims more bytes than follow", "\xe2\x82" },
    { "a continuation byte alone", "\x80" },
    { "a five-byte lead byte", "\xf8\x88\x80\x80\x80" },
};

std::string tarnText (const std::string& tail)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<KELD_TARN presetName=\"BROKEN\"><PARAM id=\"tempo\" value=\"200\"/></KELD_TARN>\r\n" + tail;
}

class FuzzRegressions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        proc = std::make_unique<KeldTarnProcessor>();
        proc->stopTimer();
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("keld-fuzz-regressions");
        folder.createDirectory();
    }

    void TearDown() override
    {
        proc.reset();
        folder.deleteRecursively();
    }

    juce::File write (const juce::String& name, const std::string& bytes) const
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    float towerTempo() const { return proc->towerRaw[(size_t) keld::tarn::rowTempo]->load(); }
    float harpRate() const { return proc->harpRaw[(size_t) keld::rowandel::rowRate]->load(); }

    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc;
    juce::File folder;
};
} // namespace

// A processing instruction inside an element, followed by text: the framework's XML reader
// skips the instruction as blank space, then steps back to read the text, meets the instruction
// again and never gets past it. Such a document is refused.
TEST_F (FuzzRegressions, AnInstructionInsideTheRootIsRefusedWhereItWouldKeepTheReaderLooping)
{
    const std::string looping[] {
        "<KELD_TARN><PARAM id=\"tempo\" value=\"200\"/><?x?>text</KELD_TARN>",
        "<?xml version=\"1.0\"?>\r\n<!-- a -->\r\n<KELD_TARN><PARAM id=\"tempo\" value=\"200\"/>\r\n"
        "  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\x1d<KELD_TARN></KELD_TARN>",
    };
    for (const auto& text : looping)
    {
        EXPECT_FALSE (proc->loadUserPreset (write ("loop.tarn", text)));
        auto map = text;
        map.replace (map.find ("KELD_TARN"), 9, "MIDI_MAP");
        proc->midiMap->defaultFile().replaceWithData (map.data(), map.size());
        proc->midiMap->loadDefault();
        EXPECT_TRUE (proc->midiMap->getLinks().empty());
    }
    EXPECT_NE (towerTempo(), 200.0f);

    // Instructions before the root are still read past, as before.
    EXPECT_TRUE (proc->loadUserPreset (write ("prolog.tarn", "<?xml version=\"1.0\"?><?keld a?><!-- <?b?> -->\n"
                                                             "<KELD_TARN><PARAM id=\"tempo\" value=\"200\"/></KELD_TARN>")));
    EXPECT_FLOAT_EQ (towerTempo(), 200.0f);
}

TEST_F (FuzzRegressions, TheFixturesAreWholeDocumentsWithoutTheBrokenCharacter)
{
    // Without its broken tail each fixture loads, so the refusals below are for the text alone.
    ASSERT_TRUE (proc->loadUserPreset (write ("whole.tarn", tarnText (""))));
    EXPECT_FLOAT_EQ (towerTempo(), 200.0f);
}

TEST_F (FuzzRegressions, AUserPresetWithBrokenTextChangesNothing)
{
    for (const auto& broken : brokenTexts)
    {
        SCOPED_TRACE (broken.what);
        const float tempo = towerTempo();
        const auto name = proc->currentHeld.name;

        EXPECT_FALSE (proc->loadUserPreset (write ("tail.tarn", tarnText (broken.text))));
        EXPECT_FALSE (proc->loadUserPreset (write ("cut.tarn", "<KELD_TARN presetName=\"" + broken.text)));
        EXPECT_EQ (towerTempo(), tempo);
        EXPECT_EQ (proc->currentHeld.name, name);
        EXPECT_FALSE (proc->undoManager.canUndo());
    }
}

TEST_F (FuzzRegressions, ASiblingPresetWithBrokenTextChangesNothing)
{
    const float rate = harpRate();
    for (const auto& broken : brokenTexts)
    {
        SCOPED_TRACE (broken.what);
        const std::string text = "<KELD_ROWANDEL><PARAM id=\"rate\" value=\"3\"/></KELD_ROWANDEL>" + broken.text;
        EXPECT_FALSE (proc->loadRowandelPreset (write ("tail.rowandel", text)));
        EXPECT_FALSE (proc->loadRowandelPreset (write ("cut.rowandel", "<KELD_ROWANDEL><M" + broken.text)));
        EXPECT_EQ (harpRate(), rate);
        EXPECT_FALSE (proc->undoManager.canUndo());
    }
}

TEST_F (FuzzRegressions, AMidiMapFileWithBrokenTextLoadsNoLink)
{
    auto& map = *proc->midiMap;
    for (const auto& broken : brokenTexts)
    {
        SCOPED_TRACE (broken.what);
        map.forgetAll();
        const auto file = map.defaultFile();
        const std::string text = "<MIDI_MAP><LINK channel=\"1\" cc=\"7\" param=\"tempo\"/></MIDI_MAP>" + broken.text;
        file.replaceWithData (text.data(), text.size());
        map.loadDefault();
        EXPECT_TRUE (map.getLinks().empty());

        // The fuzzer's own find: three bytes.
        const std::string found = "<M" + broken.text;
        file.replaceWithData (found.data(), found.size());
        map.loadDefault();
        EXPECT_TRUE (map.getLinks().empty());
    }
}

TEST_F (FuzzRegressions, AStateBlobWithBrokenTextChangesNothing)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KELD_TARN presetName=\"BROKEN\">"
                             "<PARAM id=\"tempo\" value=\"200\"/>";
    const std::string tail = "<MIDI_SETTINGS channel=\"5\"/></KELD_TARN>";

    for (const auto& broken : brokenTexts)
    {
        // At the end, and between two elements (the fuzzer's find, which also kept the reader
        // looping over memory past the text).
        for (const auto& text : { head + tail + broken.text, head + broken.text + tail })
        {
            SCOPED_TRACE (broken.what);
            juce::MemoryBlock blob;
            juce::MemoryOutputStream out (blob, false);
            out.writeInt (0x21324356);
            out.writeInt ((int) text.size());
            out.write (text.data(), text.size());
            out.writeByte (0);
            out.flush();

            proc->setStateInformation (blob.getData(), (int) blob.getSize());
            EXPECT_EQ (proc->midiSettings.channel.load(), 0);
            EXPECT_EQ (proc->currentHeld.name, "INIT");
            EXPECT_NE (towerTempo(), 200.0f);
        }
    }
}
