/*
 * Checks how the processor turns its whole state into a host blob or a ".tarn" preset, and how it
 * reads that state back. The blob is a header (magic, then a little-endian length), one line of
 * XML text and a closing 0 byte, and the KELD_TARN tree has fixed children in a fixed order.
 * Further tests cover the readers that clamp, default or skip damaged values. Helpers move between
 * processor, blob and ValueTree, and a Snapshot captures parameters, held state, MIDI settings,
 * links and undo history so each test can compare state before and after a load. Each fixture
 * starts from a fresh processor with its link slots cleared and its MIDI map file deleted, because
 * several tests judge a load by whether that file reappears.
 */
#include "processor/ClipImport.h"
#include "processor/PluginProcessor.h"
#include "processor/SavedState.h"
#include "support/PendingSlotProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

using Held = KeldTarnProcessor::Held;
using Link = keld::MidiMap::Link;

namespace
{
//==============================================================================
// Blobs and trees.

juce::MemoryBlock saveBlob (KeldTarnProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void loadBlob (KeldTarnProcessor& p, const juce::MemoryBlock& block)
{
    // A refused blob raises no error here, because setStateInformation returns nothing; tests see
    // a refusal only as an unchanged snapshot.
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** A blob laid out by hand: magic, the length field, the text's bytes, a 0 byte. */
juce::MemoryBlock rawBlob (const std::string& bytes, int lengthField, juce::uint32 magic = 0x21324356)
{
    // MemoryOutputStream::writeInt writes little-endian, so the magic's low byte comes first,
    // which is the byte order the first test checks. The length field is written as given rather
    // than taken from the text, so cases can claim 0, a negative length, or a length that
    // disagrees with what follows.
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (lengthField);
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock rawBlob (const juce::String& text)
{
    // Converts the text to UTF-8 bytes and passes their count as the length, giving a well-formed
    // header for any text, such as a root other than KELD_TARN.
    const std::string bytes = text.toStdString();
    return rawBlob (bytes, (int) bytes.size());
}

juce::MemoryBlock blobOfTree (const juce::ValueTree& tree)
{
    // copyXmlToBinary writes the same header layout as the processor's own blobs. If the tree
    // cannot become XML, as with an invalid tree, the block stays empty, and a load refuses an
    // empty block.
    juce::MemoryBlock block;
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::String textOfBlob (const juce::MemoryBlock& block)
{
    // Skips the 4-byte magic and the 4-byte length and drops the closing 0, so it expects a whole
    // saved blob of at least 9 bytes; for example, a 100-byte blob yields 91 bytes of text.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::ValueTree treeOfBlob (const juce::MemoryBlock& block)
{
    // Returns an invalid ValueTree when the bytes do not parse, so tests that edit a saved tree
    // must start from a good blob.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

int countChildren (const juce::ValueTree& tree, const juce::String& type)
{
    // Counts direct children of one type only; the tests use it to show that duplicates were
    // dropped and that makeStateTree leaves out the MIDI children.
    int n = 0;
    for (const auto& child : tree)
        n += child.getType().toString() == type ? 1 : 0;
    return n;
}

juce::ValueTree paramChild (const juce::ValueTree& tree, const juce::String& id)
{
    // Returns the first PARAM child whose id matches, or an invalid tree when none does.
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && child["id"].toString() == id)
            return child;
    return {};
}

/** Every parameter's plain value, in processor order. */
std::vector<float> plainValues (KeldTarnProcessor& p)
{
    // Each value is denormalised through its parameter's range, so comparisons are in the
    // parameter's own units; the static_cast expects every processor parameter to be a
    // RangedAudioParameter. Index i follows the processor's parameter order, in which the harp
    // parameters begin at 83.
    std::vector<float> values;
    for (auto* param : p.getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
        values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    }
    return values;
}

float plain (KeldTarnProcessor& p, const juce::String& id)
{
    // The id must name an existing APVTS parameter; the value is denormalised the same way as in
    // plainValues.
    auto* param = p.apvts.getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

void setPlain (KeldTarnProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    // setValueNotifyingHost takes a normalised value, so the plain value is first converted to its
    // position within the parameter's range.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

//==============================================================================
// Whole-processor snapshots, to show what a load changed and what it left alone.

struct Snapshot
{
    // Plain values in the processor's order, so one index names the same parameter in every
    // snapshot.
    std::vector<float> values;
    Held held;
    int channel = 0, outChannel = 0;
    bool programChange = false, thru = false;
    std::vector<Link> links;
    // Undo state is part of the snapshot because a refused load must keep the history, while an
    // accepted host load clears it.
    bool canUndo = false;
    juce::String undoName;
};

Snapshot snapshot (KeldTarnProcessor& p)
{
    Snapshot s;
    s.values = plainValues (p);
    s.held = p.currentHeld;
    s.channel = p.midiSettings.channel.load();
    s.outChannel = p.midiSettings.outChannel.load();
    s.programChange = p.midiSettings.programChange.load();
    s.thru = p.midiSettings.thru.load();
    s.links = p.midiMap->getLinks();
    s.canUndo = p.undoManager.canUndo();
    s.undoName = p.undoManager.getUndoDescription();
    return s;
}

void expectSameHeld (const Held& a, const Held& b)
{
    // Compares every Held field. Material and lanes go through EXPECT_TRUE, which needs only
    // operator== and no printer.
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.factory, b.factory);
    EXPECT_TRUE (a.material == b.material);
    EXPECT_EQ (a.townFromClip, b.townFromClip);
    EXPECT_EQ (a.clip, b.clip);
    EXPECT_TRUE (a.lanes == b.lanes);
    EXPECT_EQ (a.harpClip, b.harpClip);
}

void expectSameSnapshot (const Snapshot& a, const Snapshot& b)
{
    // ASSERT rather than EXPECT on the sizes, so the loop never indexes past the shorter vector.
    // Values are compared exactly: a load that leaves a parameter alone must leave its float
    // unchanged.
    ASSERT_EQ (a.values.size(), b.values.size());
    for (size_t i = 0; i < a.values.size(); ++i)
        EXPECT_EQ (a.values[i], b.values[i]) << "parameter " << i;
    expectSameHeld (a.held, b.held);
    EXPECT_EQ (a.channel, b.channel);
    EXPECT_EQ (a.outChannel, b.outChannel);
    EXPECT_EQ (a.programChange, b.programChange);
    EXPECT_EQ (a.thru, b.thru);
    EXPECT_EQ (a.links, b.links);
    EXPECT_EQ (a.canUndo, b.canUndo);
    EXPECT_EQ (a.undoName, b.undoName);
}

/** Whether two snapshots hold the same state, for loops too long to report every field. */
bool sameSnapshot (const Snapshot& a, const Snapshot& b)
{
    // Makes the same comparisons as expectSameSnapshot but returns one bool, so a loop over
    // thousands of cut lengths records each bad cut once instead of one failure per field.
    const auto& x = a.held;
    const auto& y = b.held;
    return a.values == b.values && x.name == y.name && x.factory == y.factory && x.material == y.material
        && x.townFromClip == y.townFromClip && x.clip == y.clip && x.lanes == y.lanes && x.harpClip == y.harpClip
        && a.channel == b.channel && a.outChannel == b.outChannel && a.programChange == b.programChange
        && a.thru == b.thru && a.links == b.links && a.canUndo == b.canUndo && a.undoName == b.undoName;
}

/** The cut lengths among `lengths` at which a load changed the state, as text for a report. */
juce::String listed (const std::vector<size_t>& lengths)
{
    juce::StringArray texts;
    for (const auto n : lengths)
        texts.add (juce::String ((int) n));
    // The count comes first and the joined list is cut to 300 characters, so a report over many
    // cuts stays short; for example, cuts 3, 17 and 40 give "3 cuts: 3 17 40".
    return juce::String ((int) lengths.size()) + " cuts: " + texts.joinIntoString (" ").substring (0, 300);
}

/** Makes one parameter change an undo step of its own. */
void makeUndoStep (KeldTarnProcessor& p)
{
    // copyState makes the APVTS state tree take up the current parameter values. The first call
    // settles earlier changes into the transaction already open, so only the gap change lands in
    // the new step; the second call records that change.
    p.apvts.copyState();
    p.undoManager.beginNewTransaction ("a step");
    // Gap always moves to the far side of 0.5, so it changes from any value: 0.3 becomes 0.9 and
    // 0.7 becomes 0.1.
    setPlain (p, "gap", plain (p, "gap") > 0.5f ? 0.1f : 0.9f);
    p.apvts.copyState();
    // An ASSERT inside a helper ends only this function, but gtest still records the failure
    // against the running test.
    ASSERT_TRUE (p.undoManager.canUndo());
}

//==============================================================================
/** A held state with every field away from its default. */
Held busyHeld()
{
    // Every field differs from a default Held, so a load that missed any field would show.
    Held h;
    h.name = "Sodium Light";
    h.factory = 77;
    h.townFromClip = true;
    h.clip = "bells of st clement";
    h.harpClip = "lanes clip";
    // The empty middle chord is written as two bars side by side.
    h.material.town = { { 50, 53, 57, 60 }, {}, { 48 } };
    h.material.bells = { 72, 67, 64 };
    h.material.myTouch = "PPBS";

    // Card r gets length 5 + r and takes steps[(i + r) % 5] for i = 0..4. Card C (r = 2) therefore
    // gets 2, 2, 1, 1, 0 with length 7, and its last two steps stay 0, which saves as "2211000".
    const std::uint8_t steps[5] = { 1, 0, 2, 2, 1 };
    for (int r = 0; r < 4; ++r)
    {
        auto& card = h.material.cards[(size_t) r];
        card.length = 5 + r;
        for (int i = 0; i < 5; ++i)
            card.steps[(size_t) i] = steps[(i + r) % 5];

        auto& clip = h.material.ringerClips[(size_t) r];
        clip.beats = 8.0 + r;
        // Each clip has six notes. Note n starts at n * 0.5 + 0.125 beats, lasts 0.25 + r beats,
        // and plays key 60 + n + r at velocity 20 + 10 n. All these times are exact in four
        // decimals, so they survive the text form unchanged.
        for (int n = 0; n < 6; ++n)
            clip.notes.push_back ({ n * 0.5 + 0.125, 0.25 + r, 60 + n + r, 20 + 10 * n });
    }

    // Zeroes every lane first, so no step keeps a neutral default. Then each of the seven lanes
    // gets a pattern inside the range its reader allows: lane 1 cycles -2..2, lane 4 cycles 1..4
    // and lane 6 cycles 0..5.
    for (int lane = 0; lane < keld::rowandel::numLanes; ++lane)
        for (int step = 0; step < keld::rowandel::stepsPerLane; ++step)
            h.lanes.at (lane, step) = 0.0f;
    for (int step = 0; step < keld::rowandel::stepsPerLane; ++step)
    {
        h.lanes.at (0, step) = (float) (step % 13);
        h.lanes.at (1, step) = (float) (step % 5 - 2);
        h.lanes.at (2, step) = 0.125f * (float) (step % 9);
        h.lanes.at (3, step) = 1.0f - 0.125f * (float) (step % 9);
        h.lanes.at (4, step) = (float) (1 + step % 4);
        h.lanes.at (5, step) = 0.5f;
        h.lanes.at (6, step) = (float) (step % 6);
    }
    return h;
}

/** Moves every parameter of `p` away from its default; performance keys are held down. */
void setEveryParameter (KeldTarnProcessor& p)
{
    const auto& params = p.getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        auto* param = params[i];
        // Spreads normalised values: i = 0 gives 0.13 and i = 1 gives 0.507. A value within 0.2 of
        // the default moves half the range around the circle, which lands it at least 0.3 away, so
        // every parameter leaves its default.
        float v = std::fmod (0.13f + 0.377f * (float) i, 1.0f);
        if (std::abs (v - param->getDefaultValue()) < 0.2f)
            v = std::fmod (v + 0.5f, 1.0f);
        param->setValueNotifyingHost (v);
    }
    // The momentary harp rows are set to 1, meaning held down; saving writes them as 0, which
    // later tests check.
    for (int row = keld::rowandel::firstMomentaryRow;
         row < keld::rowandel::firstMomentaryRow + keld::rowandel::numMomentaryRows; ++row)
        p.harpParams[(size_t) row]->setValueNotifyingHost (1.0f);
}

bool isMomentaryIndex (int index)
{
    // Processor indices from 83 are harp parameters, so index - 83 is the harp row whose spec kind
    // decides the result; lower indices always give false.
    return index >= 83 && keld::rowandel::getParamSpec (index - 83).kind == keld::ParamKind::momentary;
}

/** One full load of a ".tarn" keeps these nine harp rows as the player set them. */
bool isKeptHarpIndex (int index)
{
    using namespace keld::rowandel;
    for (const int row : { rowHold, rowTempo, rowRun, rowChannelIn, rowChannelOut, rowLowKey, rowHighKey, rowThru, rowClockOut })
        if (index == 83 + row)
            return true;
    return false;
}

//==============================================================================
class SavedState : public ::testing::Test
{
protected:
    // Declared before proc, so JUCE's GUI and message support exist before the processor is built,
    // and, with members destroyed in reverse order, they outlive it.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<KeldTarnProcessor> proc = fresh();

    /** A processor with no MIDI learn links and no map file left by an earlier test. */
    static std::unique_ptr<KeldTarnProcessor> fresh()
    {
        // Deleting the map file and zeroing every slot after construction ensures that neither a
        // file nor links left by an earlier test can pass for state a load produced. A slot
        // holding 0 has no link.
        auto p = std::make_unique<KeldTarnProcessor>();
        p->midiMap->defaultFile().deleteFile();
        for (auto& slot : p->midiMap->linkSlots)
            slot.store (0);
        return p;
    }

    static juce::File tempFolder()
    {
        // A fixed folder under the system temp directory, created if it is missing; tests that
        // need a clean subfolder delete that subfolder themselves.
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("keld_saved_state_test");
        folder.createDirectory();
        return folder;
    }
};
} // namespace

//==============================================================================
TEST_F (SavedState, FreshStateHasTheBlobLayoutAndTheDefaultTree)
{
    // Pins the exact layout a default processor saves: the header, root attributes, child order,
    // attribute order and every default text form.
    const auto blob = saveBlob (*proc);
    // More than 9 bytes ensures at least one byte of text between the 8-byte header and the
    // closing 0.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    // Magic, length = size - 9 (little-endian), one line of text, a closing 0.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length counts only the text: the total size less 4 bytes of magic, 4 of length and 1
    // closing byte, so a 500-byte blob carries 491.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);
    const auto text = textOfBlob (blob);
    // The declaration and the root are separated by one space, not a line break, and the text
    // holds no CR or LF anywhere.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KELD_TARN")) << text.substring (0, 80);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto tree = treeOfBlob (blob);
    ASSERT_TRUE (tree.hasType ("KELD_TARN"));
    // A fresh processor's held state saves as preset INIT, program 0, with the version written as
    // text.
    EXPECT_EQ (tree["presetName"].toString(), "INIT");
    EXPECT_EQ (tree["factory"].toString(), "0");
    EXPECT_EQ (tree["version"].toString(), "1.1.0");

    // 152 parameters, then MATERIAL, HARP, MIDI_MAP, MIDI_SETTINGS.
    ASSERT_EQ (tree.getNumChildren(), 156);
    // Children 0..151 are the parameters in processor order; the four fixed children follow them.
    for (int i = 0; i < 152; ++i)
        EXPECT_TRUE (tree.getChild (i).hasType ("PARAM")) << i;
    EXPECT_TRUE (tree.getChild (152).hasType ("MATERIAL"));
    EXPECT_TRUE (tree.getChild (153).hasType ("HARP"));
    EXPECT_TRUE (tree.getChild (154).hasType ("MIDI_MAP"));
    EXPECT_TRUE (tree.getChild (155).hasType ("MIDI_SETTINGS"));

    // MATERIAL: attributes in their order, with their texts.
    const auto material = tree.getChild (152);
    // Expects 21 names in all: four general ones, then for each of A to D its card, cardLength,
    // ringerClip and ringerClipBeats, interleaved in that order, then myTouch. getPropertyName(i)
    // checks the order as well as the presence.
    juce::StringArray expectedNames { "town", "bells", "townFromClip", "clip" };
    for (const char* l : { "A", "B", "C", "D" })
        for (const char* stem : { "card", "cardLength", "ringerClip", "ringerClipBeats" })
            expectedNames.add (juce::String (stem) + l);
    expectedNames.add ("myTouch");
    ASSERT_EQ (material.getNumProperties(), expectedNames.size());
    for (int i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ (material.getPropertyName (i).toString(), expectedNames[i]);

    // The default town is four three-note chords joined by "|". By default there are no bells,
    // each card is empty with length 1, and each clip is empty with 0 beats.
    EXPECT_EQ (material["town"].toString(), "57 60 64|53 57 60|48 52 55|55 59 62");
    EXPECT_EQ (material["bells"].toString(), "");
    EXPECT_EQ (material["townFromClip"].toString(), "0");
    EXPECT_EQ (material["clip"].toString(), "");
    for (const char* l : { "A", "B", "C", "D" })
    {
        EXPECT_EQ (material[juce::Identifier (juce::String ("card") + l)].toString(), "");
        EXPECT_EQ (material[juce::Identifier (juce::String ("cardLength") + l)].toString(), "1");
        EXPECT_EQ (material[juce::Identifier (juce::String ("ringerClip") + l)].toString(), "");
        // Beats are read as a number rather than as text, so the check does not depend on how 0 is
        // formatted.
        EXPECT_EQ ((double) material[juce::Identifier (juce::String ("ringerClipBeats") + l)], 0.0);
    }
    EXPECT_EQ (material["myTouch"].toString(), "");

    // HARP: seven lanes of 32 four-decimal steps, then the clip.
    const auto harp = tree.getChild (153);
    // Each lane's default is repeated 32 times with four decimals and single spaces; lane0..lane6
    // come first in order, and clip is the eighth property.
    const char* laneTexts[7] = { "0.0000", "0.0000", "0.7500", "0.5000", "1.0000", "1.0000", "0.0000" };
    for (int lane = 0; lane < 7; ++lane)
    {
        juce::StringArray steps;
        for (int i = 0; i < 32; ++i)
            steps.add (laneTexts[lane]);
        EXPECT_EQ (harp.getPropertyName (lane).toString(), "lane" + juce::String (lane));
        EXPECT_EQ (harp[juce::Identifier ("lane" + juce::String (lane))].toString(), steps.joinIntoString (" "));
    }
    EXPECT_EQ (harp.getPropertyName (7).toString(), "clip");
    EXPECT_EQ (harp["clip"].toString(), "");

    const auto settings = tree.getChild (155);
    // Exactly four settings in this order. Their defaults are channel 0, program change on, thru
    // off and output channel 1.
    ASSERT_EQ (settings.getNumProperties(), 4);
    EXPECT_EQ (settings.getPropertyName (0).toString(), "channel");
    EXPECT_EQ (settings.getPropertyName (1).toString(), "programChange");
    EXPECT_EQ (settings.getPropertyName (2).toString(), "thru");
    EXPECT_EQ (settings.getPropertyName (3).toString(), "outChannel");
    EXPECT_EQ (settings["channel"].toString(), "0");
    EXPECT_EQ (settings["programChange"].toString(), "1");
    EXPECT_EQ (settings["thru"].toString(), "0");
    EXPECT_EQ (settings["outChannel"].toString(), "1");
}

// Pins the text form of each held field through makeStateTree, the tree without the host-only MIDI
// children.
TEST_F (SavedState, HeldStateIsWrittenInItsTextForms)
{
    auto h = busyHeld();
    // The first note's start rounds to 1.2346 and its length of 0.015625 to 0.0156; the second
    // note shows that note 0 and velocity 1 are written as given.
    h.material.ringerClips[0].notes = { { 1.23456, 0.5, 60, 100 }, { 2.0, 0.015625, 0, 1 } };
    h.material.ringerClips[0].beats = 12.5;
    h.material.cards[1] = {};
    h.material.cards[1].length = 7;  // all under: no text
    h.lanes.at (1, 0) = -2.0f;
    proc->currentHeld = h;

    const auto tree = proc->makeStateTree();
    // makeStateTree leaves MIDI_MAP and MIDI_SETTINGS out; the host blob holds them after HARP,
    // and a .tarn file holds neither.
    EXPECT_EQ (countChildren (tree, "MIDI_MAP"), 0);
    EXPECT_EQ (countChildren (tree, "MIDI_SETTINGS"), 0);

    const auto material = tree.getChildWithName ("MATERIAL");
    // Chords are space-separated notes joined by "|", so the empty middle chord leaves "||".
    EXPECT_EQ (material["town"].toString(), "50 53 57 60||48");
    EXPECT_EQ (material["bells"].toString(), "72 67 64");
    EXPECT_EQ (material["townFromClip"].toString(), "1");
    EXPECT_EQ (material["clip"].toString(), "bells of st clement");
    // Card text is one digit per step, from 0 to 2, written up to the card's length: card A, with
    // length 5, gives 10221.
    EXPECT_EQ (material["cardA"].toString(), "10221");
    EXPECT_EQ (material["cardLengthA"].toString(), "5");
    EXPECT_EQ (material["cardB"].toString(), "");
    EXPECT_EQ (material["cardLengthB"].toString(), "7");
    EXPECT_EQ (material["cardC"].toString(), "2211000");  // cut to the length
    // Notes are written as start:length:note:velocity with four-decimal times and separated by
    // spaces.
    EXPECT_EQ (material["ringerClipA"].toString(), "1.2346:0.5000:60:100 2.0000:0.0156:0:1");
    EXPECT_EQ ((double) material["ringerClipBeatsA"], 12.5);
    EXPECT_EQ (material["myTouch"].toString(), "PPBS");

    const auto harp = tree.getChildWithName ("HARP");
    // Lane 1 starts with the -2 set above and then follows step % 5 - 2: -1, 0, 1, 2, -2. Negative
    // steps keep their sign in the text.
    EXPECT_TRUE (harp["lane1"].toString().startsWith ("-2.0000 -1.0000 0.0000 1.0000 2.0000 -2.0000"));
    EXPECT_EQ (harp["clip"].toString(), "lanes clip");
}

//==============================================================================
TEST_F (SavedState, WholeStateRoundTripsThroughTheBlob)
{
    // Sets every parameter, held field, MIDI setting and three links, then saves a blob. The blob
    // is loaded into a second processor that already has history and a RANDOM original, and the
    // test checks that everything arrived and that the history was cleared.
    setEveryParameter (*proc);
    proc->currentHeld = busyHeld();
    // A start with five decimals shows that the load brings back exactly the four-decimal value
    // 1.2346.
    proc->currentHeld.material.ringerClips[2].notes[0].start = 1.23456;
    proc->midiSettings.channel = 5;
    proc->midiSettings.programChange = false;
    proc->midiSettings.thru = true;
    proc->midiSettings.outChannel = 3;
    // slotOf turns a channel and CC into a slot index, and each slot holds an action number plus
    // 1, which leaves 0 for an empty slot.
    proc->midiMap->linkSlots[(size_t) keld::MidiMap::slotOf (1, 7)] = 9 + 1;                // TEMPO
    proc->midiMap->linkSlots[(size_t) keld::MidiMap::slotOf (16, 127)] = 83 + 1;            // HARP MODE
    proc->midiMap->linkSlots[(size_t) keld::MidiMap::slotOf (2, 20)] = 100003 + 1;          // BOB

    const auto sourceValues = plainValues (*proc);
    const Held sourceHeld = proc->currentHeld;
    const auto blob = saveBlob (*proc);

    // Saving changes nothing: the performance keys stay down here, though saved as 0.
    EXPECT_EQ (plainValues (*proc), sourceValues);
    expectSameHeld (proc->currentHeld, sourceHeld);

    auto target = fresh();
    // The target shows a RANDOM original, holds an undo step and has a changed colour, so the load
    // has state of every kind to replace or clear.
    target->originalTowerValues = keld::tarn::Values {};
    target->showingOriginal = true;
    setPlain (*target, "colour", 0.9f);
    makeUndoStep (*target);

    loadBlob (*target, blob);

    const auto loaded = plainValues (*target);
    for (int i = 0; i < 152; ++i)
    {
        // Momentary rows load as 0 because the blob stored 0 for them, although the source held
        // them at 1. Other values pass through text and normalisation, so they are compared within
        // float tolerance.
        if (isMomentaryIndex (i))
            EXPECT_EQ (loaded[(size_t) i], 0.0f) << i;
        else
            EXPECT_FLOAT_EQ (loaded[(size_t) i], sourceValues[(size_t) i]) << i;
    }

    // The held state, field by field; clip times come back to four decimals.
    auto expected = sourceHeld;
    // The expected clips are rounded the way the text is: 1.23456 * 10000 = 12345.6, which rounds
    // to 12346 and divides back to 1.2346.
    for (auto& clip : expected.material.ringerClips)
        for (auto& note : clip.notes)
        {
            note.start = std::round (note.start * 10000.0) / 10000.0;
            note.length = std::round (note.length * 10000.0) / 10000.0;
        }
    const auto& got = target->currentHeld;
    EXPECT_EQ (got.name, expected.name);
    EXPECT_EQ (got.factory, expected.factory);
    EXPECT_EQ (got.material.town, expected.material.town);
    EXPECT_EQ (got.material.bells, expected.material.bells);
    EXPECT_EQ (got.material.myTouch, expected.material.myTouch);
    for (size_t r = 0; r < 4; ++r)
    {
        EXPECT_TRUE (got.material.cards[r] == expected.material.cards[r]) << r;
        const auto& a = got.material.ringerClips[r];
        const auto& b = expected.material.ringerClips[r];
        EXPECT_EQ (a.beats, b.beats);
        ASSERT_EQ (a.notes.size(), b.notes.size());
        for (size_t n = 0; n < a.notes.size(); ++n)
        {
            // A tolerance of 1e-9 covers the difference between parsing "1.2346" and computing
            // 12346 / 10000.
            EXPECT_NEAR (a.notes[n].start, b.notes[n].start, 1e-9) << r << " " << n;
            EXPECT_NEAR (a.notes[n].length, b.notes[n].length, 1e-9) << r << " " << n;
            EXPECT_EQ (a.notes[n].note, b.notes[n].note);
            EXPECT_EQ (a.notes[n].velocity, b.notes[n].velocity);
        }
    }
    EXPECT_NEAR (got.material.ringerClips[2].notes[0].start, 1.2346, 1e-12);
    EXPECT_EQ (got.townFromClip, expected.townFromClip);
    EXPECT_EQ (got.clip, expected.clip);
    EXPECT_TRUE (got.lanes == expected.lanes);
    EXPECT_EQ (got.harpClip, expected.harpClip);

    // Settings and links; the links are written to the map file too.
    EXPECT_EQ (target->midiSettings.channel.load(), 5);
    EXPECT_FALSE (target->midiSettings.programChange.load());
    EXPECT_TRUE (target->midiSettings.thru.load());
    EXPECT_EQ (target->midiSettings.outChannel.load(), 3);
    // The target's links equal the source's, one for each of the three slots set above.
    EXPECT_EQ (target->midiMap->getLinks(), proc->midiMap->getLinks());
    EXPECT_EQ (target->midiMap->getLinks().size(), 3u);
    // A load that brings links also writes them to the map file, which fresh() had deleted.
    EXPECT_TRUE (target->midiMap->defaultFile().existsAsFile());

    // Loading is not an undo step and forgets the RANDOM original.
    EXPECT_FALSE (target->undoManager.canUndo());
    EXPECT_FALSE (target->undoManager.canRedo());
    EXPECT_FALSE (target->originalTowerValues.has_value());
    EXPECT_FALSE (target->showingOriginal);

    // The loaded material and lanes were posted to the engines.
    EXPECT_TRUE (target->towerEngine.pendingMaterial.isWaiting());
    EXPECT_TRUE (target->harpEngine.pendingLanes.isWaiting());
    // lastPosted reads what the load handed to each engine's pending slot: lanes equal to the
    // expected ones, and tower material with busyHeld's three chords.
    EXPECT_TRUE (keld::PendingSlotProbe::lastPosted (target->harpEngine.pendingLanes) == expected.lanes);
    EXPECT_EQ (keld::PendingSlotProbe::lastPosted (target->towerEngine.pendingMaterial).townCount, 3);

    // Saving again gives the same text.
    EXPECT_EQ (textOfBlob (saveBlob (*target)), textOfBlob (blob));
}

// In a host state, a missing parameter keeps its value and a PARAM without a value takes its
// default. Elements this version does not read survive both the load and the next save.
TEST_F (SavedState, ParameterMissingFromAStateKeepsItsValue)
{
    auto tree = treeOfBlob (saveBlob (*proc));
    // Tempo loses its PARAM entirely, colour keeps its PARAM but loses the value, and swing gets a
    // new value, giving the three cases checked after the load.
    tree.removeChild (paramChild (tree, "tempo"), nullptr);
    paramChild (tree, "colour").removeProperty ("value", nullptr);  // named without a value
    paramChild (tree, "swing").setProperty ("value", 0.75, nullptr);

    // Things this version does not know stay and are written again, before MATERIAL.
    juce::ValueTree unknownParam ("PARAM");
    unknownParam.setProperty ("id", "futureKnob", nullptr).setProperty ("value", 3.5, nullptr);
    // The unknown PARAM goes first and FUTURE_THING after the last child, so the next save must
    // move FUTURE_THING ahead of MATERIAL.
    tree.addChild (unknownParam, 0, nullptr);
    tree.appendChild (juce::ValueTree ("FUTURE_THING").setProperty ("x", 1, nullptr), nullptr);
    tree.setProperty ("futureProperty", "kept", nullptr);

    // Both values are moved before the load, so a kept value can be told apart from a defaulted
    // one.
    setPlain (*proc, "tempo", 140.0f);
    setPlain (*proc, "colour", 0.9f);
    loadBlob (*proc, blobOfTree (tree));

    EXPECT_FLOAT_EQ (plain (*proc, "tempo"), 140.0f);
    EXPECT_FLOAT_EQ (plain (*proc, "colour"), keld::tarn::getParamSpec (keld::tarn::rowColour).defaultValue);
    EXPECT_FLOAT_EQ (plain (*proc, "swing"), 0.75f);
    // The load records no undo step, even though it changed swing and colour.
    EXPECT_FALSE (proc->undoManager.canUndo());

    const auto again = treeOfBlob (saveBlob (*proc));
    EXPECT_EQ (again["futureProperty"].toString(), "kept");
    const int material = again.indexOf (again.getChildWithName ("MATERIAL"));
    const int future = again.indexOf (again.getChildWithName ("FUTURE_THING"));
    ASSERT_GE (future, 0);
    // Unknown children are written after the parameters and before MATERIAL, while MATERIAL and
    // HARP still appear once each.
    EXPECT_LT (future, material);
    EXPECT_DOUBLE_EQ ((double) paramChild (again, "futureKnob")["value"], 3.5);
    EXPECT_FLOAT_EQ ((float) paramChild (again, "tempo")["value"], 140.0f);
    EXPECT_EQ (countChildren (again, "MATERIAL"), 1);
    EXPECT_EQ (countChildren (again, "HARP"), 1);
}

//==============================================================================
TEST_F (SavedState, BlobsThatAreNotAStateChangeNothing)
{
    // Feeds the loader blobs that fail at each stage: size, header, length field and XML text.
    // Each must leave every field and the history as they were, and must write no map file.
    setEveryParameter (*proc);
    proc->currentHeld = busyHeld();
    proc->midiSettings.channel = 7;
    // One link is set, so the map file would be written if any case were taken as a state.
    proc->midiMap->linkSlots[5] = 10;
    makeUndoStep (*proc);
    const auto before = snapshot (*proc);

    const auto good = saveBlob (*proc);
    // Keeps half the bytes: the header is intact, but the text stops mid-document.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock wrongLength (good);
    // The second 32-bit word is the length field; setting it to a third of the size cuts the text
    // short even though all the bytes are present.
    static_cast<juce::uint32*> (wrongLength.getData())[1] = (juce::uint32) (good.getSize() / 3);  // cut text

    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    struct Case { const char* what; juce::MemoryBlock blob; };
    // The "first byte 0" length of 13 covers the 0 and the 12 characters of "<KELD_TARN/>". The
    // "not XML" length of 22 matches its text exactly, so only the content fails, and "wrong
    // magic" differs from the default magic in one bit.
    const Case cases[] = {
        { "nothing", {} },
        { "8 bytes", juce::MemoryBlock (good.getData(), 8) },
        { "length 0", rawBlob (decl + "<KELD_TARN/>", 0) },
        { "negative length", rawBlob (decl + "<KELD_TARN/>", -5) },
        { "wrong magic", rawBlob (decl + "<KELD_TARN/>", 40, 0x21324357) },
        { "not XML", rawBlob ("this is not xml at all", 22) },
        { "first byte 0", rawBlob (std::string (1, '\0') + "<KELD_TARN/>", 13) },
        { "truncated", truncated },
        { "length field cuts the text", wrongLength },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadBlob (*proc, c.blob);
        expectSameSnapshot (snapshot (*proc), before);
        // fresh() deleted the map file, and no case may write it back.
        EXPECT_FALSE (proc->midiMap->defaultFile().exists());
    }
    // A null pointer with a non-zero size must also be refused without touching the state.
    proc->setStateInformation (nullptr, 100);
    expectSameSnapshot (snapshot (*proc), before);
}

TEST_F (SavedState, EveryCutOfASavedStateChangesNothing)
{
    // A host or the frame that stored only the start of a blob: whatever the cut, the document
    // does not close its root and nothing changes, neither the sound nor the history, the MIDI
    // settings or the links (nor their file).
    setEveryParameter (*proc);
    proc->currentHeld = busyHeld();
    proc->midiSettings.channel = 7;
    proc->midiSettings.thru = true;
    proc->midiMap->linkSlots[5] = 10;
    const auto blob = saveBlob (*proc);
    const auto size = blob.getSize();
    // The saved text ends with the root's end tag, so every cut shorter than the full text leaves
    // the root open.
    ASSERT_TRUE (textOfBlob (blob).endsWith ("</KELD_TARN>"));

    // The state before each cut: the whole blob loaded, then one step of history.
    const auto prepare = [&]
    {
        // Loading the whole blob writes the map file, because a link is set; deleting the file
        // afterwards lets any cut that writes it show up.
        loadBlob (*proc, blob);
        makeUndoStep (*proc);
        proc->midiMap->defaultFile().deleteFile();
    };
    prepare();
    const auto before = snapshot (*proc);

    std::vector<size_t> changed;
    // n stops at size - 2, because a blob of size - 1 bytes lacks only the closing 0 and is
    // expected to load. After a cut that changed anything, the state is rebuilt, so every later
    // cut is compared with the same starting point.
    for (size_t n = 0; n < size - 1; ++n)
    {
        proc->setStateInformation (blob.getData(), (int) n);
        if (! sameSnapshot (snapshot (*proc), before) || proc->midiMap->defaultFile().exists())
        {
            changed.push_back (n);
            prepare();
        }
    }
    EXPECT_TRUE (changed.empty()) << listed (changed);

    // Whole, with or without its trailing 0, it loads.
    for (const auto n : { size - 1, size })
    {
        auto target = fresh();
        makeUndoStep (*target);
        target->setStateInformation (blob.getData(), (int) n);
        // Both the whole blob and the one without its closing 0 clear the target's undo step and
        // bring back channel 7 and the material.
        EXPECT_FALSE (target->undoManager.canUndo()) << n;
        EXPECT_EQ (target->midiSettings.channel.load(), 7) << n;
        EXPECT_TRUE (target->currentHeld.material == before.held.material) << n;
    }
}

TEST_F (SavedState, EveryCutOfAUserPresetIsRefused)
{
    // A ".tarn" cut anywhere before its root closes is not loaded: no step, nothing changed.
    setEveryParameter (*proc);
    proc->currentHeld = busyHeld();
    const auto folder = tempFolder().getChildFile ("cut presets");
    folder.deleteRecursively();
    ASSERT_TRUE (proc->saveUserPreset (folder.getChildFile ("Whole.tarn")));
    juce::MemoryBlock whole;
    ASSERT_TRUE (folder.getChildFile ("Whole.tarn").loadFileAsData (whole));
    const auto text = whole.toString();
    // Finds where the root's end tag ends: its index plus its 12 characters, so a tag found at
    // 1000 gives 1012. A missing tag gives -1 + 12 = 11, which the ASSERT rejects.
    const auto closed = (size_t) (text.lastIndexOf ("</KELD_TARN>") + 12);
    ASSERT_GT (closed, (size_t) 12);

    auto target = fresh();
    // The target holds an undo step, so a partial load that added a step or cleared this one would
    // change the snapshot.
    makeUndoStep (*target);
    const auto before = snapshot (*target);

    // The cut file grows a byte at a time (a plain stream: the framework's writes sync each one
    // to the disk).
    const auto cut = folder.getChildFile ("Cut.tarn");
    std::ofstream out (cut.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    const auto* bytes = static_cast<const char*> (whole.getData());
    std::vector<size_t> loaded;
    // The file holds exactly n bytes when loadUserPreset runs, because the next byte is written
    // after the check. The last check therefore sees closed - 1 bytes, cut inside the end tag, and
    // the loop leaves the file ending exactly at the end tag. A load that reports failure but
    // still changed state is caught as well.
    for (size_t n = 0; n < closed; out.put (bytes[n++]), out.flush())
    {
        if (target->loadUserPreset (cut) || ! sameSnapshot (snapshot (*target), before))
        {
            loaded.push_back (n);
            target = fresh();
            makeUndoStep (*target);
        }
    }
    EXPECT_TRUE (loaded.empty()) << listed (loaded);

    // Closed, with or without the line end after it, it loads.
    EXPECT_TRUE (target->loadUserPreset (cut));
    EXPECT_TRUE (target->loadUserPreset (folder.getChildFile ("Whole.tarn")));
    EXPECT_TRUE (target->currentHeld.material == proc->currentHeld.material);
}

// From a well-formed document whose root is not KELD_TARN, only the MIDI settings and the map are
// read; parameters, held state and history stay as they were.
TEST_F (SavedState, AnotherRootChangesOnlyTheMidiSettingsAndLinks)
{
    setPlain (*proc, "tempo", 150.0f);
    proc->currentHeld = busyHeld();
    proc->midiMap->linkSlots[5] = 10;
    proc->midiSettings.programChange = false;
    proc->midiSettings.thru = true;
    makeUndoStep (*proc);
    const auto before = snapshot (*proc);

    const juce::String decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    auto blobOf = [&] (const juce::String& body) { return rawBlob (decl + body); };

    // The OTHER root carries a tempo and a name, which are not applied; among the settings, only
    // channel 5 is given.
    loadBlob (*proc, blobOf ("<OTHER presetName=\"X\"><PARAM id=\"tempo\" value=\"60\"/><MIDI_SETTINGS channel=\"5\"/></OTHER>"));
    auto after = snapshot (*proc);
    EXPECT_EQ (after.channel, 5);
    EXPECT_TRUE (after.programChange);  // the missing settings take their defaults
    EXPECT_FALSE (after.thru);
    // Copying the three settings back means the rest must match the earlier snapshot exactly,
    // which shows nothing else moved.
    after.channel = before.channel;
    after.programChange = before.programChange;
    after.thru = before.thru;
    expectSameSnapshot (after, before);
    // With no MIDI_MAP child, the links stay and no map file is written.
    EXPECT_FALSE (proc->midiMap->defaultFile().exists());

    // Without settings they return to their defaults; a map replaces the links and is saved.
    loadBlob (*proc, blobOf ("<OTHER><MIDI_MAP><LINK channel=\"3\" cc=\"4\" action=\"0\"/></MIDI_MAP></OTHER>"));
    EXPECT_EQ (proc->midiSettings.channel.load(), 0);
    // Action 0 in the file becomes 100000 in the link list, and the new map replaces the link that
    // was in slot 5.
    EXPECT_EQ (proc->midiMap->getLinks(), (std::vector<Link> { { 3, 4, 100000 } }));
    EXPECT_TRUE (proc->midiMap->defaultFile().existsAsFile());
    EXPECT_FLOAT_EQ (plain (*proc, "tempo"), 150.0f);
    // The earlier undo step survives, unlike after a KELD_TARN load.
    EXPECT_TRUE (proc->undoManager.canUndo());
    expectSameHeld (proc->currentHeld, before.held);
}

// channel is held to 0..16 with default 0, and outChannel to 1..16 with default 1. Non-numbers
// take the default, fractions are cut toward zero, and out-of-range numbers meet the nearer bound,
// so "-4" gives 0 and "40" gives 16.
TEST_F (SavedState, MidiSettingsAreHeldToTheirRanges)
{
    struct Case { const char* channel; const char* outChannel; int wantChannel; int wantOut; };
    const Case cases[] = {
        { "5", "3", 5, 3 },
        { "0", "1", 0, 1 },
        { "-4", "0", 0, 1 },
        { "16", "16", 16, 16 },
        { "17", "40", 16, 16 },
        { "nan", "inf", 0, 1 },
        { "99999999999", "-99999999999", 16, 1 },
        { "2.9", "2.9", 2, 2 },
        { "  +7", "x", 7, 1 },
        { nullptr, nullptr, 0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channel != nullptr ? c.channel : "missing");
        auto tree = treeOfBlob (saveBlob (*proc));
        auto settings = tree.getChildWithName ("MIDI_SETTINGS");
        if (c.channel != nullptr)
        {
            settings.setProperty ("channel", c.channel, nullptr);
            settings.setProperty ("outChannel", c.outChannel, nullptr);
        }
        else
        {
            // With no attributes at all, all four settings must return to their defaults, which is
            // checked below.
            settings.removeAllProperties (nullptr);
        }
        // Every setting is moved off its default before each load, so a reset to defaults is
        // visible.
        proc->midiSettings.channel = 9;
        proc->midiSettings.outChannel = 9;
        proc->midiSettings.programChange = false;
        proc->midiSettings.thru = true;
        loadBlob (*proc, blobOfTree (tree));
        EXPECT_EQ (proc->midiSettings.channel.load(), c.wantChannel);
        EXPECT_EQ (proc->midiSettings.outChannel.load(), c.wantOut);
        if (c.channel == nullptr)
        {
            EXPECT_TRUE (proc->midiSettings.programChange.load());
            EXPECT_FALSE (proc->midiSettings.thru.load());
        }
    }
}

// factory is read as a leading integer and held to 0..148; non-finite and missing values give 0.
// For example, "12abc" gives 12 and "500" gives 148.
TEST_F (SavedState, NameAndProgramOfALoadedState)
{
    struct Case { const char* factory; int want; };
    const Case cases[] = { { "500", 148 }, { "-3", 0 }, { "148", 148 }, { "12abc", 12 }, { "nan", 0 },
                           { "inf", 0 }, { "99999999999", 148 }, { nullptr, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.factory != nullptr ? c.factory : "missing");
        // Set to 40 before each save, so a case that fell back to the saved value would show 40
        // instead of the expected number.
        proc->currentHeld.factory = 40;
        auto tree = treeOfBlob (saveBlob (*proc));
        if (c.factory != nullptr)
            tree.setProperty ("factory", c.factory, nullptr);
        else
            tree.removeProperty ("factory", nullptr);
        loadBlob (*proc, blobOfTree (tree));
        EXPECT_EQ (proc->currentHeld.factory, c.want);
    }

    // No name gives INIT; no MATERIAL and no HARP give the defaults.
    proc->currentHeld = busyHeld();
    auto tree = treeOfBlob (saveBlob (*proc));
    tree.removeProperty ("presetName", nullptr);
    tree.removeChild (tree.getChildWithName ("MATERIAL"), nullptr);
    tree.removeChild (tree.getChildWithName ("HARP"), nullptr);
    loadBlob (*proc, blobOfTree (tree));
    Held expected;
    // busyHeld's program 77 is kept, while the name, material and lanes all fall to their
    // defaults.
    expected.factory = 77;
    expectSameHeld (proc->currentHeld, expected);
}

//==============================================================================
TEST_F (SavedState, MaterialReaderTable)
{
    // Gives materialFromTree one MATERIAL tree per case, each applied to busyHeld, so any field a
    // case omits shows whether the reader resets it.
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, juce::var>> attributes;
        std::function<void (const Held&)> check;
    };

    auto cardOf = [] (const Held& h, int r) -> const keld::tarn::Card& { return h.material.cards[(size_t) r]; };
    auto clipOf = [] (const Held& h, int r) -> const keld::tarn::RingerClip& { return h.material.ringerClips[(size_t) r]; };

    // Builds 600 well-formed notes, note i starting at beat i; only the first 512 are kept.
    juce::StringArray many;
    for (int i = 0; i < 600; ++i)
        many.add (juce::String (i) + ":1:" + juce::String (i % 128) + ":100");
    juce::String fortyDigits = juce::String::repeatedString ("1", 40);

    const std::vector<Case> cases = {
        { "card text without a length", { { "cardA", "0120x" } }, [&] (const Held& h) {
              // Without cardLength, the length comes from the text's 5 characters. The x, which is
              // above '2', reads as 2, and step 5 stays 0.
              EXPECT_EQ (cardOf (h, 0).length, 5);
              const std::uint8_t want[5] = { 0, 1, 2, 0, 2 };
              for (int i = 0; i < 5; ++i)
                  EXPECT_EQ (cardOf (h, 0).steps[(size_t) i], want[i]) << i;
              EXPECT_EQ (cardOf (h, 0).steps[5], 0);
          } },
        { "card of 40 digits", { { "cardB", fortyDigits } }, [&] (const Held& h) {
              // The length stops at 32 even though 40 digits are given.
              EXPECT_EQ (cardOf (h, 1).length, 32);
              for (int i = 0; i < 32; ++i)
                  EXPECT_EQ (cardOf (h, 1).steps[(size_t) i], 1);
          } },
        { "card length 0", { { "cardLengthC", "0" } }, [&] (const Held& h) { EXPECT_EQ (cardOf (h, 2).length, 1); } },
        { "card length nan, inf, huge", { { "cardLengthA", "nan" }, { "cardLengthB", "inf" }, { "cardLengthC", "99999999999" }, { "cardLengthD", "-99999999999" } },
          [&] (const Held& h) {
              // Non-finite lengths give 1, and huge lengths are held to 32 or 1 depending on their
              // sign.
              EXPECT_EQ (cardOf (h, 0).length, 1);
              EXPECT_EQ (cardOf (h, 1).length, 1);
              EXPECT_EQ (cardOf (h, 2).length, 32);
              EXPECT_EQ (cardOf (h, 3).length, 1);
          } },
        { "card characters below 0 are under", { { "cardD", " !/0129~" }, { "cardLengthD", "8" } }, [&] (const Held& h) {
              // Characters below '0' read as 0, and characters above '2' read as 2.
              const std::uint8_t want[8] = { 0, 0, 0, 0, 1, 2, 2, 2 };
              for (int i = 0; i < 8; ++i)
                  EXPECT_EQ (cardOf (h, 3).steps[(size_t) i], want[i]) << i;
          } },
        { "clip pieces", { { "ringerClipA", "0:1:200:0 1:1:60 2:1:-5:300" } }, [&] (const Held& h) {
              // Note 200 clamps to 127 and velocity 0 to 1. The three-field piece is skipped, and
              // -5 and 300 clamp to 0 and 127.
              ASSERT_EQ (clipOf (h, 0).notes.size(), 2u);
              EXPECT_EQ (clipOf (h, 0).notes[0].note, 127);
              EXPECT_EQ (clipOf (h, 0).notes[0].velocity, 1);
              EXPECT_EQ (clipOf (h, 0).notes[1].note, 0);
              EXPECT_EQ (clipOf (h, 0).notes[1].velocity, 127);
              EXPECT_EQ (clipOf (h, 0).notes[1].start, 2.0);
          } },
        { "clip of 600 notes", { { "ringerClipB", many.joinIntoString (" ") }, { "ringerClipBeatsB", "600" } }, [&] (const Held& h) {
              // The first 512 notes stay in order, so the last one kept starts at beat 511.
              ASSERT_EQ (clipOf (h, 1).notes.size(), 512u);
              EXPECT_EQ (clipOf (h, 1).notes[511].start, 511.0);
              EXPECT_EQ (clipOf (h, 1).beats, 600.0);
          } },
        { "clip times not finite or huge", { { "ringerClipC", "nan:1:60:100 1:inf:61:100 -inf:1:62:100 1e300:1e300:63:100 -3:-1:64:100 0.5:0.25:65:100" },
                                             { "ringerClipBeatsC", "1e300" } },
          [&] (const Held& h) {
              const auto& clip = clipOf (h, 2);
              ASSERT_EQ (clip.notes.size(), 3u);  // the non-finite pieces are skipped
              EXPECT_EQ (clip.notes[0].note, 63);
              // 1e300 is held to 1e12, negative times become 0, and 0.5:0.25 passes unchanged.
              EXPECT_EQ (clip.notes[0].start, 1.0e12);
              EXPECT_EQ (clip.notes[0].length, 1.0e12);
              EXPECT_EQ (clip.notes[1].start, 0.0);
              EXPECT_EQ (clip.notes[1].length, 0.0);
              EXPECT_EQ (clip.notes[2].start, 0.5);
              EXPECT_EQ (clip.beats, 1.0e12);
          } },
        { "clip times past the longest clip played are kept", { { "ringerClipD", "5000:6000.5:60:100 4096.25:1:61:100 999999999999.5:2:62:100" },
                                                                { "ringerClipBeatsD", "64" } },
          [&] (const Held& h) {
              const auto& clip = clipOf (h, 3);
              ASSERT_EQ (clip.notes.size(), 3u);
              // Times past the clip's 64 beats are not cut back to that length.
              EXPECT_EQ (clip.notes[0].start, 5000.0);
              EXPECT_EQ (clip.notes[0].length, 6000.5);
              EXPECT_EQ (clip.notes[1].start, 4096.25);
              EXPECT_EQ (clip.notes[2].start, 999999999999.5);
              EXPECT_EQ (clip.beats, 64.0);
          } },
        { "clip beats not finite", { { "ringerClipBeatsA", "nan" }, { "ringerClipBeatsB", "-inf" }, { "ringerClipBeatsC", "-5" }, { "ringerClipBeatsD", "7.5" } },
          [&] (const Held& h) {
              // Non-finite and negative beats give 0.
              EXPECT_EQ (clipOf (h, 0).beats, 0.0);
              EXPECT_EQ (clipOf (h, 1).beats, 0.0);
              EXPECT_EQ (clipOf (h, 2).beats, 0.0);
              EXPECT_EQ (clipOf (h, 3).beats, 7.5);
          } },
        { "touch", { { "myTouch", "pbxs" } }, [] (const Held& h) { EXPECT_EQ (h.material.myTouch, "PBS"); } },
        { "town pieces", { { "town", "57 60|" } }, [] (const Held& h) {
              // A trailing bar adds an empty chord instead of being dropped.
              EXPECT_EQ (h.material.town, (std::vector<std::vector<int>> { { 57, 60 }, {} }));
          } },
        { "empty town", { { "town", "" } }, [] (const Held& h) { EXPECT_TRUE (h.material.town.empty()); } },
        { "note texts", { { "town", "60  64 | -5 300 +7 x 1e3 99999999999" }, { "bells", "nan 61" } }, [] (const Held& h) {
              // Runs of blanks are skipped, and each note is read as a leading integer held to
              // 0..127. So x gives 0, 1e3 gives 1 and the huge number gives 127; in bells, nan
              // gives 0.
              EXPECT_EQ (h.material.town, (std::vector<std::vector<int>> { { 60, 64 }, { 0, 127, 7, 0, 1, 127 } }));
              EXPECT_EQ (h.material.bells, (std::vector<int> { 0, 61 }));
          } },
        { "flags and names", { { "townFromClip", "1" }, { "clip", "dawn" } }, [] (const Held& h) {
              EXPECT_TRUE (h.townFromClip);
              EXPECT_EQ (h.clip, "dawn");
          } },
        { "nothing given", {}, [] (const Held& h) {
              // With no attributes, every material field falls back to its default, not to
              // busyHeld's value.
              EXPECT_TRUE (h.material.town.empty());
              EXPECT_TRUE (h.material.bells.empty());
              EXPECT_FALSE (h.townFromClip);
              EXPECT_TRUE (h.clip.isEmpty());
              for (int r = 0; r < 4; ++r)
              {
                  EXPECT_TRUE (h.material.cards[(size_t) r] == keld::tarn::Card {});
                  EXPECT_TRUE (h.material.ringerClips[(size_t) r] == keld::tarn::RingerClip {});
              }
              EXPECT_TRUE (h.material.myTouch.empty());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree tree ("MATERIAL");
        for (const auto& [name, value] : c.attributes)
            tree.setProperty (name, value, nullptr);
        Held h = busyHeld();
        // materialFromTree is static and writes only into the Held it is given.
        KeldTarnProcessor::materialFromTree (tree, h);
        c.check (h);
        EXPECT_EQ (h.name, "Sodium Light");  // only the material, townFromClip and clip change
        EXPECT_EQ (h.harpClip, "lanes clip");
    }

    // An invalid tree leaves the target exactly as it was.
    Held h = busyHeld();
    // Unlike a valid tree with no attributes, an invalid tree is not read at all.
    KeldTarnProcessor::materialFromTree ({}, h);
    expectSameHeld (h, busyHeld());
}

// Each case writes one lane of a HARP tree and checks its clamped steps. Lanes not given, and
// steps past the end of the text, take their neutral values.
TEST_F (SavedState, LaneReaderTable)
{
    struct Case { const char* what; int lane; juce::String text; std::vector<std::pair<int, float>> steps; };
    juce::StringArray forty;
    // Forty numbers are given, but the reader stops at the lane's 32 steps.
    for (int i = 0; i < 40; ++i)
        forty.add ("0.5");
    const Case cases[] = {
        { "octave held to -2..2", 1, "3 -5", { { 0, 2.0f }, { 1, -2.0f }, { 2, 0.0f }, { 31, 0.0f } } },
        { "ratchet held to 1..4", 4, "0 9", { { 0, 1.0f }, { 1, 4.0f }, { 2, 1.0f } } },
        { "note held to 0..12", 0, "13", { { 0, 12.0f }, { 1, 0.0f } } },
        { "forty numbers set 32 steps", 5, forty.joinIntoString (" "), { { 0, 0.5f }, { 31, 0.5f } } },
        { "not finite keeps the default", 4, "nan inf -inf 1e300 -1e300 abc 3", { { 0, 1.0f }, { 1, 1.0f }, { 2, 1.0f }, { 3, 4.0f }, { 4, 1.0f }, { 5, 1.0f }, { 6, 3.0f } } },
        { "velocity", 2, "0.25  0.5", { { 0, 0.25f }, { 1, 0.5f }, { 2, 0.75f } } },
        { "ornament", 6, "-1 6 2.5", { { 0, 0.0f }, { 1, 5.0f }, { 2, 2.5f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree tree ("HARP");
        tree.setProperty ("lane" + juce::String (c.lane), c.text, nullptr);
        Held h = busyHeld();
        KeldTarnProcessor::harpFromTree (tree, h);
        // Steps not covered by the text keep the lane's default, such as ratchet 1 and velocity
        // 0.75.
        for (const auto& [step, want] : c.steps)
            EXPECT_EQ (h.lanes.at (c.lane, step), want) << step;

        // Every other lane starts from its default, whatever the target held.
        for (int lane = 0; lane < 7; ++lane)
        {
            if (lane == c.lane)
                continue;
            for (int step = 0; step < 32; ++step)
                EXPECT_EQ (h.lanes.at (lane, step), keld::rowandel::laneNeutralValues[(size_t) lane]);
        }
        // With no clip attribute, busyHeld's harp clip is cleared.
        EXPECT_TRUE (h.harpClip.isEmpty());
    }

    // An invalid tree leaves the default lanes and no clip; a clip name is read.
    Held h = busyHeld();
    // Unlike materialFromTree, an invalid tree here still resets the lanes and the clip; only
    // fields outside the harp, such as the name, stay.
    KeldTarnProcessor::harpFromTree ({}, h);
    EXPECT_TRUE (h.lanes == keld::rowandel::Material {});
    EXPECT_TRUE (h.harpClip.isEmpty());
    EXPECT_EQ (h.name, "Sodium Light");

    // The tree's type is not checked: a MATERIAL-typed tree's clip attribute is taken as the harp
    // clip.
    KeldTarnProcessor::harpFromTree (juce::ValueTree ("MATERIAL").setProperty ("clip", "from the sibling", nullptr), h);
    EXPECT_EQ (h.harpClip, "from the sibling");
}

//==============================================================================
TEST_F (SavedState, DamagedNumbersEverywhereLoadIntoFiniteClampedState)
{
    // Writes the same damaged number into every numeric field of a saved tree, then checks that
    // the loaded state is finite and within each range, both in the processor and in what the
    // tower engine receives.
    proc->currentHeld = busyHeld();
    const auto source = treeOfBlob (saveBlob (*proc));

    const char* damages[] = { "nan", "NaN", "inf", "-inf", "1e300", "-1e300", "1e999", "abc", "" };
    for (const char* damage : damages)
    {
        SCOPED_TRACE (damage);
        auto tree = source.createCopy();

        // Every PARAM value receives the damage, and so do the factory, notes, card lengths, clip
        // times, beats, lane steps and MIDI channels below.
        for (auto child : tree)
            if (child.hasType ("PARAM"))
                child.setProperty ("value", damage, nullptr);
        tree.setProperty ("factory", damage, nullptr);

        auto material = tree.getChildWithName ("MATERIAL");
        const juce::String d (damage);
        material.setProperty ("town", d + " 60|" + d, nullptr);
        material.setProperty ("bells", d, nullptr);
        for (const char* l : { "A", "B", "C", "D" })
        {
            material.setProperty (juce::String ("cardLength") + l, damage, nullptr);
            // Each clip gets four pieces: a damaged start, a damaged length, a damaged note and
            // velocity, and a sound 2:1:64:90, so at least one note survives any damage.
            material.setProperty (juce::String ("ringerClip") + l,
                                  d + ":1:60:100 1:" + d + ":60:100 1:1:" + d + ":" + d + " 2:1:64:90", nullptr);
            material.setProperty (juce::String ("ringerClipBeats") + l, damage, nullptr);
        }

        auto harp = tree.getChildWithName ("HARP");
        for (int lane = 0; lane < 7; ++lane)
        {
            juce::StringArray steps;
            // Even steps carry the damage and odd steps 0.5, so every lane mixes damaged and good
            // values.
            for (int i = 0; i < 32; ++i)
                steps.add (i % 2 == 0 ? d : "0.5");
            harp.setProperty ("lane" + juce::String (lane), steps.joinIntoString (" "), nullptr);
        }

        auto settings = tree.getChildWithName ("MIDI_SETTINGS");
        settings.setProperty ("channel", damage, nullptr);
        settings.setProperty ("outChannel", damage, nullptr);

        auto target = fresh();
        loadBlob (*target, blobOfTree (tree));

        // Parameters: finite and inside their ranges; a non-finite value takes the default.
        for (auto* param : target->getParameters())
        {
            auto* p = static_cast<juce::RangedAudioParameter*> (param);
            const float v = p->convertFrom0to1 (p->getValue());
            const auto& range = p->getNormalisableRange();
            ASSERT_TRUE (std::isfinite (p->getValue())) << p->getParameterID();
            EXPECT_GE (v, range.start) << p->getParameterID();
            EXPECT_LE (v, range.end) << p->getParameterID();
            const float raw = *target->apvts.getRawParameterValue (p->getParameterID());
            EXPECT_TRUE (std::isfinite (raw)) << p->getParameterID();
            // The default is required only for damage that juce::String::getDoubleValue reads as
            // non-finite; other readings need only be finite and inside the range.
            if (! std::isfinite (juce::String (damage).getDoubleValue()))
            {
                EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getParameterID();
            }
        }

        const auto& h = target->currentHeld;
        EXPECT_GE (h.factory, 0);
        EXPECT_LE (h.factory, 148);
        for (const auto& chord : h.material.town)
            for (int n : chord)
                EXPECT_TRUE (n >= 0 && n <= 127);
        for (int r = 0; r < 4; ++r)
        {
            const auto& card = h.material.cards[(size_t) r];
            EXPECT_TRUE (card.length >= 1 && card.length <= 32);
            const auto& clip = h.material.ringerClips[(size_t) r];
            EXPECT_TRUE (std::isfinite (clip.beats) && clip.beats >= 0.0 && clip.beats <= keld::tarn::farthestClipBeats);
            // A clip can never be empty here, because the last piece of each clip is intact.
            ASSERT_FALSE (clip.notes.empty());
            for (const auto& n : clip.notes)
            {
                EXPECT_TRUE (std::isfinite (n.start) && n.start >= 0.0 && n.start <= keld::tarn::farthestClipBeats);
                EXPECT_TRUE (std::isfinite (n.length) && n.length >= 0.0 && n.length <= keld::tarn::farthestClipBeats);
                EXPECT_TRUE (n.note >= 0 && n.note <= 127);
                EXPECT_TRUE (n.velocity >= 1 && n.velocity <= 127);
            }
        }
        // The lane ranges match the lane reader's clamps: note 0..12, octave -2..2, ratchet 1..4
        // and ornament 0..5.
        const float laneMin[7] = { 0, -2, 0, 0, 1, 0, 0 };
        const float laneMax[7] = { 12, 2, 1, 1, 4, 1, 5 };
        for (int lane = 0; lane < 7; ++lane)
            for (int step = 0; step < 32; ++step)
            {
                const float v = h.lanes.at (lane, step);
                EXPECT_TRUE (std::isfinite (v) && v >= laneMin[lane] && v <= laneMax[lane]) << lane << " " << step;
            }

        EXPECT_TRUE (target->midiSettings.channel >= 0 && target->midiSettings.channel <= 16);
        EXPECT_TRUE (target->midiSettings.outChannel >= 1 && target->midiSettings.outChannel <= 16);

        // What reaches the audio thread is finite too.
        const auto& compiled = keld::PendingSlotProbe::lastPosted (target->towerEngine.pendingMaterial);
        for (const auto& slot : compiled.clips)
        {
            EXPECT_TRUE (std::isfinite (slot.beats));
            for (int i = 0; i < slot.count; ++i)
                EXPECT_TRUE (std::isfinite (slot.notes[i].start) && std::isfinite (slot.notes[i].length));
        }

        // The loaded state is not an undo step, even where values were held to their ranges.
        EXPECT_FALSE (target->undoManager.canUndo());
    }
}

// For each duplicated child type, the first copy wins, and the next save writes one of each.
TEST_F (SavedState, DuplicateChildrenDoNotComeBack)
{
    // A damaged state: MATERIAL, HARP, MIDI_MAP and MIDI_SETTINGS each more than once.
    proc->currentHeld.material.bells = { 60 };
    // makeStateTree holds one MATERIAL and one HARP but no MIDI children, so the first appended
    // MIDI_MAP and MIDI_SETTINGS are the first of their types.
    auto first = proc->makeStateTree();
    for (const char* xml : { "<MIDI_MAP><LINK channel=\"1\" cc=\"1\" action=\"3\"/></MIDI_MAP>",
                             "<MIDI_SETTINGS channel=\"5\"/>",
                             "<MIDI_MAP><LINK channel=\"2\" cc=\"2\" action=\"4\"/></MIDI_MAP>",
                             "<MIDI_SETTINGS channel=\"9\"/>",
                             "<MIDI_SETTINGS channel=\"11\"/>",
                             "<MATERIAL bells=\"61\"/>",
                             "<MATERIAL bells=\"62\"/>",
                             "<HARP clip=\"second\"/>",
                             "<HARP clip=\"third\"/>" })
        first.appendChild (juce::ValueTree::fromXml (xml), nullptr);
    ASSERT_EQ (countChildren (first, "MATERIAL"), 3);

    loadBlob (*proc, blobOfTree (first));
    // Channel 5 and the link with action 3, listed as 100003, come from the first copies, and
    // bells 60 comes from the original MATERIAL.
    EXPECT_EQ (proc->midiSettings.channel.load(), 5);
    EXPECT_EQ (proc->midiMap->getLinks(), (std::vector<Link> { { 1, 1, 100003 } }));
    EXPECT_EQ (proc->currentHeld.material.bells, (std::vector<int> { 60 }));

    // Every later save holds one of each, with what is current now.
    proc->midiSettings.channel = 7;
    proc->currentHeld.material.bells = { 70 };
    const auto again = treeOfBlob (saveBlob (*proc));
    for (const char* type : { "MATERIAL", "HARP", "MIDI_MAP", "MIDI_SETTINGS" })
        EXPECT_EQ (countChildren (again, type), 1) << type;

    auto target = fresh();
    loadBlob (*target, blobOfTree (again));
    EXPECT_EQ (target->midiSettings.channel.load(), 7);
    EXPECT_EQ (target->currentHeld.material.bells, (std::vector<int> { 70 }));
    // The HARP the save wrote is the original one, without the clip names from the duplicates.
    EXPECT_TRUE (target->currentHeld.harpClip.isEmpty());
    EXPECT_EQ (target->midiMap->getLinks(), (std::vector<Link> { { 1, 1, 100003 } }));
}

// The held state keeps as many chords, bells and touch letters as are given, while cards, clips
// and lanes stop at their fixed sizes; the engine's compiled copy then caps each list.
TEST_F (SavedState, OverLongListsLoadAsFarAsTheyGo)
{
    juce::StringArray chords;
    for (int c = 0; c < 40; ++c)
    {
        juce::StringArray notes;
        for (int n = 0; n < 12; ++n)
            notes.add (juce::String (40 + c + n));
        chords.add (notes.joinIntoString (" "));
    }
    juce::StringArray bells, clipNotes, lane;
    for (int i = 0; i < 300; ++i)
        bells.add (juce::String (i % 128));
    for (int i = 0; i < 2000; ++i)
        clipNotes.add (juce::String (i) + ".5:1:60:100");
    for (int i = 0; i < 1000; ++i)
        lane.add ("0.25");

    auto tree = treeOfBlob (saveBlob (*proc));
    auto material = tree.getChildWithName ("MATERIAL");
    material.setProperty ("town", chords.joinIntoString ("|"), nullptr);
    material.setProperty ("bells", bells.joinIntoString (" "), nullptr);
    // 500 digits and no length give a card of 32 steps.
    material.setProperty ("cardA", juce::String::repeatedString ("2", 500), nullptr);
    material.removeProperty ("cardLengthA", nullptr);
    material.setProperty ("ringerClipA", clipNotes.joinIntoString (" "), nullptr);
    // The 15000 letters are all kinds that are kept once uppercased, so none are dropped.
    material.setProperty ("myTouch", juce::String::repeatedString ("pBs", 5000), nullptr);
    tree.getChildWithName ("HARP").setProperty ("lane3", lane.joinIntoString (" "), nullptr);

    loadBlob (*proc, blobOfTree (tree));
    const auto& h = proc->currentHeld;
    EXPECT_EQ (h.material.town.size(), 40u);
    EXPECT_EQ (h.material.town[39].size(), 12u);
    EXPECT_EQ (h.material.bells.size(), 300u);
    EXPECT_EQ (h.material.cards[0].length, 32);
    EXPECT_EQ (h.material.ringerClips[0].notes.size(), 512u);
    EXPECT_EQ (h.material.myTouch.size(), 15000u);
    for (int step = 0; step < 32; ++step)
        EXPECT_EQ (h.lanes.at (3, step), 0.25f);

    // The engine's copy takes what it holds.
    const auto& compiled = keld::PendingSlotProbe::lastPosted (proc->towerEngine.pendingMaterial);
    // The compiled copy holds 16 chords of 8 notes each, 512 clip notes and 64 touch letters.
    EXPECT_EQ (compiled.townCount, 16);
    EXPECT_EQ (compiled.town[0].size(), 8);
    EXPECT_EQ (compiled.clips[0].count, 512);
    EXPECT_EQ (compiled.touchLength, 64);
}

//==============================================================================
TEST_F (SavedState, WholeSoundRoundTripsThroughATarnFile)
{
    // Saves a user preset and loads it into a processor with different rig settings. The test
    // checks that the sound arrives, that the rig settings stay, and that one undo step reverses
    // the whole load.
    setEveryParameter (*proc);
    proc->currentHeld = busyHeld();
    proc->midiSettings.channel = 4;
    proc->midiMap->linkSlots[3] = 5;
    const auto sourceValues = plainValues (*proc);
    const Held sourceHeld = proc->currentHeld;

    const auto folder = tempFolder().getChildFile ("presets one");
    folder.deleteRecursively();
    // The given extension is replaced by .tarn, and the sound takes the file's stem as its name.
    ASSERT_TRUE (proc->saveUserPreset (folder.getChildFile ("Dawn.Bells")));
    const auto file = folder.getChildFile ("Dawn.tarn");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (proc->currentHeld.name, "Dawn");
    EXPECT_EQ (plainValues (*proc), sourceValues);  // saving moved nothing

    const auto text = file.loadFileAsString();
    // A preset file has CRLF line breaks after the declaration, unlike the host blob's single
    // line, and it holds no MIDI children.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<KELD_TARN")) << text.substring (0, 80);
    EXPECT_FALSE (text.contains ("MIDI_MAP"));
    EXPECT_FALSE (text.contains ("MIDI_SETTINGS"));
    const auto root = juce::ValueTree::fromXml (text);
    EXPECT_EQ (root["presetName"].toString(), "Dawn");
    EXPECT_EQ (countChildren (root, "PARAM"), 152);
    // The first eight momentary rows are saved as 0 even though they are held down.
    for (int row = keld::rowandel::firstMomentaryRow; row < keld::rowandel::firstMomentaryRow + 8; ++row)
        EXPECT_EQ ((double) paramChild (root, KeldTarnProcessor::harpId (row))["value"], 0.0);

    // Into another processor whose rig settings, MIDI settings and links differ.
    auto target = fresh();
    target->currentHeld.factory = 33;
    target->midiSettings.channel = 9;
    target->midiMap->linkSlots[100] = 20;
    // harp_tempo, harp_lowKey and harp_channelIn are among the rows a .tarn load keeps, so they
    // must stay at these target values.
    setPlain (*target, "harp_tempo", 97.0f);
    setPlain (*target, "harp_lowKey", 30.0f);
    setPlain (*target, "harp_channelIn", 3.0f);
    target->originalTowerValues = keld::tarn::Values {};
    target->showingOriginal = true;
    const auto targetBefore = snapshot (*target);

    ASSERT_TRUE (target->loadUserPreset (file));

    const auto loaded = plainValues (*target);
    for (int i = 0; i < 152; ++i)
    {
        // Kept rig rows and momentary rows stay as the target had them; every other value comes
        // from the file.
        if (isKeptHarpIndex (i) || isMomentaryIndex (i))
            EXPECT_EQ (loaded[(size_t) i], targetBefore.values[(size_t) i]) << i;
        else
            EXPECT_FLOAT_EQ (loaded[(size_t) i], sourceValues[(size_t) i]) << i;
    }
    EXPECT_FLOAT_EQ (plain (*target, "harp_tempo"), 97.0f);

    auto expected = sourceHeld;
    expected.name = "Dawn";
    expected.factory = 33;  // a user preset keeps the program index
    expectSameHeld (target->currentHeld, expected);

    // Loading a preset leaves the MIDI settings and links alone and clears any RANDOM original.
    EXPECT_EQ (target->midiSettings.channel.load(), 9);
    EXPECT_EQ (target->midiMap->getLinks(), targetBefore.links);
    EXPECT_FALSE (target->originalTowerValues.has_value());
    EXPECT_FALSE (target->showingOriginal);
    EXPECT_TRUE (target->towerEngine.pendingMaterial.isWaiting());

    // One named step; one undo brings the whole sound back.
    const auto name = target->undoManager.getUndoDescription();
    // The undo name begins with the preset's name followed by a 0x1f character.
    EXPECT_TRUE (name.startsWith (juce::String ("PRESET  Dawn") + juce::String::charToString (0x1f))) << name;
    // A single undo restores every parameter value and the held state to what they were before the
    // load.
    ASSERT_TRUE (target->undoManager.undo());
    const auto undone = snapshot (*target);
    for (size_t i = 0; i < 152; ++i)
        EXPECT_FLOAT_EQ (undone.values[i], targetBefore.values[i]) << i;
    expectSameHeld (undone.held, targetBefore.held);
}

// A .tarn file with tower parameters only sets every tower parameter, from the file or to its
// default, while the harp parameters, lanes and harp clip stay.
TEST_F (SavedState, TarnWithoutHarpParametersLeavesTheHarpAlone)
{
    setPlain (*proc, "harp_rate", 7.0f);
    setPlain (*proc, "tempo", 150.0f);
    proc->currentHeld = busyHeld();
    const auto before = snapshot (*proc);

    const auto file = tempFolder().getChildFile ("Tower Only.tarn");
    // presetName, factory, the unknown harp_nothing id and the HARP child are all ignored, and
    // swing's nan becomes its default.
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KELD_TARN presetName=\"ignored\" factory=\"7\">\n"
                          "  <PARAM id=\"colour\" value=\"0.5\"/>\n  <PARAM id=\"swing\" value=\"nan\"/>\n"
                          "  <PARAM id=\"harp_nothing\" value=\"1\"/>\n  <HARP lane0=\"5\" clip=\"x\"/>\n</KELD_TARN>\n");
    ASSERT_TRUE (proc->loadUserPreset (file));

    // Tower rows 0..82: colour comes from the file and every other row sits at its default, within
    // 1e-4 to allow for the text and normalisation round trip.
    for (int row = 0; row < 83; ++row)
    {
        const auto& spec = keld::tarn::getParamSpec (row);
        const float want = spec.id == "colour" ? 0.5f : spec.defaultValue;
        EXPECT_NEAR (plain (*proc, spec.id), want, 1e-4f) << spec.id;
    }
    const auto after = snapshot (*proc);
    // Harp indices 83..151 must be exactly unchanged.
    for (size_t i = 83; i < 152; ++i)
        EXPECT_EQ (after.values[i], before.values[i]) << i;

    // No MATERIAL: the tower material stays; no harp parameters: lanes and harp clip stay.
    auto expected = before.held;
    // The name comes from the file's stem, not from the presetName attribute.
    expected.name = "Tower Only";
    expectSameHeld (after.held, expected);
}

// A missing, garbled, empty, foreign-root or sibling-root file is refused with false and leaves
// the snapshot as it was.
TEST_F (SavedState, FilesThatAreNotUserPresetsChangeNothing)
{
    setEveryParameter (*proc);
    proc->currentHeld = busyHeld();
    makeUndoStep (*proc);
    const auto before = snapshot (*proc);

    const auto folder = tempFolder();
    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        { "missing.tarn", nullptr },
        { "garbage.tarn", "not xml <<<" },
        { "empty.tarn", "" },
        { "other.tarn", "<?xml version=\"1.0\"?><OTHER><PARAM id=\"tempo\" value=\"60\"/></OTHER>" },
        { "sibling.rowandel", "<?xml version=\"1.0\"?><KELD_ROWANDEL><PARAM id=\"rate\" value=\"3\"/></KELD_ROWANDEL>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        // Deleted first, so the missing case has no file and every other case starts from its own
        // fresh text.
        file.deleteFile();
        if (c.text != nullptr)
            file.replaceWithText (c.text);
        EXPECT_FALSE (proc->loadUserPreset (file));
        expectSameSnapshot (snapshot (*proc), before);
    }
}

TEST_F (SavedState, PresetThatCannotBeWrittenLeavesNoFile)
{
    // A folder that cannot be made: its parent is a plain file.
    const auto blocker = tempFolder().getChildFile ("blocker");
    blocker.deleteRecursively();
    ASSERT_TRUE (blocker.replaceWithText ("a file"));
    // The save returns false and no sub folder appears.
    EXPECT_FALSE (proc->saveUserPreset (blocker.getChildFile ("sub").getChildFile ("Noon.tarn")));
    EXPECT_FALSE (blocker.getChildFile ("sub").exists());
    EXPECT_EQ (proc->currentHeld.name, "Noon");  // the sound takes the chosen name regardless

    // An existing preset is replaced whole.
    const auto file = tempFolder().getChildFile ("Replace Me.tarn");
    // 130000 characters of old text, longer than the new preset, so any leftover tail would show.
    file.replaceWithText (juce::String::repeatedString ("old contents ", 10000));
    ASSERT_TRUE (proc->saveUserPreset (file));
    const auto text = file.loadFileAsString();
    EXPECT_FALSE (text.contains ("old contents"));
    EXPECT_TRUE (text.trimEnd().endsWith ("</KELD_TARN>"));
    // No .tmp file remains beside the preset after the replace.
    EXPECT_FALSE (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp").size() > 0);
}

TEST (SavedStateNumbers, ReadersRefuseWhatIsNotAFiniteNumber)
{
    using keld::state::finiteNumber;
    using keld::state::leadingInt;
    using keld::state::readInt;

    // finiteNumber gives nothing for a void var, for NaN and infinite text or values, and for text
    // that overflows to infinity; text that is not a number reads as 0.
    EXPECT_FALSE (finiteNumber (juce::var()).has_value());
    EXPECT_FALSE (finiteNumber ("nan").has_value());
    EXPECT_FALSE (finiteNumber ("-inf").has_value());
    EXPECT_FALSE (finiteNumber ("1e999").has_value());
    EXPECT_FALSE (finiteNumber (std::nan ("")).has_value());
    EXPECT_EQ (finiteNumber ("abc"), 0.0);
    EXPECT_EQ (finiteNumber (" 2.5"), 2.5);
    EXPECT_EQ (finiteNumber (7), 7.0);

    struct Case { const char* text; int want; };
    // leadingInt skips leading blanks, takes one sign and the digits after it, and stops at the
    // first other character. It saturates at the int range, so "2147483648" gives 2147483647.
    const Case cases[] = { { "42", 42 }, { "  -7x", -7 }, { "+9", 9 }, { "x9", 0 }, { "", 0 },
                           { "2147483647", 2147483647 }, { "2147483648", 2147483647 },
                           { "-2147483648", -2147483647 - 1 }, { "-99999999999999999999", -2147483647 - 1 },
                           { "99999999999999999999", 2147483647 } };
    for (const auto& c : cases)
        EXPECT_EQ (leadingInt (c.text), c.want) << c.text;

    // readInt falls back to its default for void and NaN and saturates huge values. It truncates
    // toward zero, so -2.9 gives -2, reads true as 1, and reads text through its leading integer.
    EXPECT_EQ (readInt (juce::var(), 3), 3);
    EXPECT_EQ (readInt (std::nan (""), 3), 3);
    EXPECT_EQ (readInt (1e300, 3), 2147483647);
    EXPECT_EQ (readInt (-2.9, 3), -2);
    EXPECT_EQ (readInt (true, 3), 1);
    EXPECT_EQ (readInt ("12abc", 3), 12);
}

TEST (SavedStateDocuments, ADocumentIsReadOnlyWhenItClosesItsRoot)
{
    // Every reader (state, user and sibling presets, the MIDI map file) reads through this one.
    struct Case { const char* what; std::string text; bool reads; };
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    // A document reads only when its root is self-closing or its end tag appears outside comments,
    // character data and quoted values. Blanks before the end tag's >, a document type and
    // material after the root are all allowed.
    const Case cases[] = {
        { "cut after the root's name", decl + "<KELD_TARN", false },
        { "cut after a blank in the start tag", decl + "<KELD_TARN ", false },
        { "cut after an attribute", "<KELD_TARN presetName=\"A\" ", false },
        { "cut after an attribute's =", "<KELD_TARN presetName=", false },
        { "cut after the start tag", "<KELD_TARN presetName=\"A\">", false },
        { "cut inside the root's end tag", "<KELD_TARN><PARAM id=\"tempo\" value=\"200\"/></KELD_TA", false },
        { "cut inside a child's end tag", "<KELD_TARN><MIDI_MAP><LINK cc=\"7\"/></MIDI_MAP", false },
        { "cut after a child's end tag", "<KELD_TARN><MIDI_MAP><LINK cc=\"7\"/></MIDI_MAP>", false },
        { "an end tag inside a comment", "<KELD_TARN><!-- </KELD_TARN> -->", false },
        { "an end tag inside character data", "<KELD_TARN><![CDATA[</KELD_TARN>]]>", false },
        { "an end tag inside a quoted value", "<KELD_TARN a=\"></KELD_TARN>", false },
        { "cut inside a comment in the root", "<KELD_TARN><!-- x", false },
        { "an empty root", decl + "<KELD_TARN/>", true },
        { "a closed root", decl + "<KELD_TARN a=\"1\"><PARAM id=\"tempo\"/></KELD_TARN>", true },
        { "blanks in the end tag", "<KELD_TARN><PARAM/></KELD_TARN >", true },
        { "> and the other quote in values", "<KELD_TARN a=\"x>y'\" b='/>\"'><P c=\">\"/></KELD_TARN>", true },
        { "> in text", "<KELD_TARN>a > b</KELD_TARN>", true },
        { "comments and character data", "<KELD_TARN><!-- <P> --><![CDATA[<P>]]><P/></KELD_TARN>", true },
        { "what follows the root", "<KELD_TARN/>\r\n<!-- c -->\r\n", true },
        { "a document type", "<!DOCTYPE KELD_TARN [<!ELEMENT KELD_TARN ANY>]>\n<KELD_TARN/>", true },
        { "a comment before the root", "<!-- <KELD_TARN> -->\n<KELD_TARN></KELD_TARN>", true },
        { "nothing but the prolog", decl + "<!-- c -->", false },
    };

    for (const auto& c : cases)
    {
        // Passed as a pointer and a byte count rather than a string, so cut texts without a
        // terminator are read exactly as they are.
        const auto xml = keld::state::parseXmlText (c.text.data(), c.text.size());
        EXPECT_EQ (xml != nullptr, c.reads) << c.what;
    }

    // UTF-16 with its byte-order mark, both orders: read when closed, refused when cut.
    for (const bool bigEndian : { false, true })
    {
        for (const juce::String text : { "<KELD_TARN><P/></KELD_TARN>", "<KELD_TARN><P/></KELD_TA", "<KELD_TARN " })
        {
            juce::MemoryOutputStream out;
            out.writeShort (bigEndian ? (short) 0xfffe : (short) 0xfeff);  // written little-endian
            // Writes each character as one 16-bit unit in the chosen byte order, which is enough
            // for this ASCII text; since writeShort writes little-endian, the marks above land as
            // FF FE and FE FF.
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                bigEndian ? out.writeShortBigEndian ((short) *p) : out.writeShort ((short) *p);
            const auto xml = keld::state::parseXmlText (out.getData(), out.getDataSize());
            // Only the text that ends in the root's end tag may read, in either byte order.
            EXPECT_EQ (xml != nullptr, text.endsWith ("</KELD_TARN>")) << text << (bigEndian ? " BE" : " LE");
        }
    }
}
