// The saved state: the one XML tree that holds the parameters, the held state, the MIDI learn
// links and the MIDI settings; the binary blob a host or the standalone frame stores; and the
// ".tarn" user preset file, which is the same tree without the links and the settings.

#include "processor/SavedState.h"

#include "processor/ClipImport.h"
#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"
#include "processor/ProgramList.h"
#include "processor/UndoSteps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

//==============================================================================
namespace keld::state
{
std::optional<double> finiteNumber (const juce::var& value)
{
    if (value.isVoid() || value.isUndefined())
        return std::nullopt;

    const double number = value.isString() ? value.toString().getDoubleValue() : (double) value;
    if (! std::isfinite (number))
        return std::nullopt;
    return number;
}

int leadingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulate toward the sign's end of the range and stop there.
    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min (limit, magnitude * 10 + (long long) (*p - '0'));

    const long long signedValue = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((long long) std::numeric_limits<int>::min(),
                               (long long) std::numeric_limits<int>::max(),
                               signedValue);
}

int readInt (const juce::var& value, int fallback)
{
    if (value.isVoid() || value.isUndefined())
        return fallback;
    if (value.isString())
        return leadingInt (value.toString());
    if (value.isInt() || value.isBool())
        return (int) value;
    if (value.isInt64())
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(),
                                   (juce::int64) value);

    const double number = (double) value;
    if (! std::isfinite (number))
        return fallback;
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                               (double) std::numeric_limits<int>::max(),
                               number);
}

namespace
{
using TextPointer = juce::String::CharPointerType;

/** Moves `p` past `close` when it stands somewhere ahead; false when it does not. */
bool skipPast (TextPointer& p, const char* close)
{
    const int at = p.indexOf (juce::CharPointer_ASCII (close));
    if (at < 0)
        return false;
    p += at + (int) std::strlen (close);
    return true;
}

/** Moves `p` past the prolog (the blanks, declaration, processing instructions, comments and
    document type before the root element) to the root's "<". False when something else follows
    them, or one of them is left open: then there is no root. */
bool skipProlog (TextPointer& p)
{
    for (;;)
    {
        p.incrementToEndOfWhitespace();
        if (*p != '<')
            return false;

        if (p[1] == '?')
        {
            if (! skipPast (p, "?>"))
                return false;
        }
        else if (p[1] == '!' && p[2] == '-' && p[3] == '-')
        {
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
        {
            // Brackets counted as the framework counts them: the internal subset nests.
            p += 9;
            for (int depth = 1; depth > 0; ++p)
            {
                if (p.isEmpty())
                    return false;
                depth += *p == '<' ? 1 : (*p == '>' ? -1 : 0);
            }
        }
        else
        {
            return true;
        }
    }
}

/** What a start tag does: it is cut off by the end of the text, it opens an element, or it
    closes its element at once ("/>"). */
enum class StartTag { cut, opens, closes };

/** Moves `p` from the "<" of a start tag past its ">", passing over quoted attribute values. */
StartTag skipStartTag (TextPointer& p)
{
    juce::juce_wchar quote = 0, previous = 0;
    for (++p;; ++p)
    {
        const auto c = *p;
        if (c == 0)
            return StartTag::cut;
        if (quote != 0)
        {
            if (c == quote)
            {
                quote = 0;
                previous = c;
            }
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            break;
        previous = c;
    }
    ++p;
    return previous == '/' ? StartTag::closes : StartTag::opens;
}

/** Whether the root element that starts at `p` is closed: by "/>" at the end of its start tag,
    or by the end tag that brings the elements opened inside it back to none. Comments and
    character data are passed over whole. The framework's reader takes a document that ends
    inside the root's start tag, or inside any end tag, as a whole one with what it read so far;
    such a document was cut off and is not XML. */
bool closesItsRoot (TextPointer p)
{
    for (int open = 0;;)
    {
        const int next = p.indexOf ((juce::juce_wchar) '<');
        if (next < 0)
            return false;
        p += next;

        if (p[1] == '!' && p[2] == '-' && p[3] == '-')
        {
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (p.compareUpTo (juce::CharPointer_ASCII ("<![CDATA["), 9) == 0)
        {
            if (! skipPast (p, "]]>"))
                return false;
        }
        else if (p[1] == '/')
        {
            if (! skipPast (p, ">"))
                return false;
            if (--open <= 0)
                return true;
        }
        else
        {
            const auto tag = skipStartTag (p);
            if (tag == StartTag::cut)
                return false;
            if (tag == StartTag::opens)
                ++open;
            else if (open == 0)
                return true;
        }
    }
}

/** The framework's XML reader, given only documents it reads whole: after the prolog there must
    be a root element that is closed, and no processing instruction ("<?") anywhere after the
    prolog (the reader loops for ever on one that is followed by text inside an element; our
    files and the sibling product's never hold one there). */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text)
{
    auto root = text.getCharPointer();
    if (! skipProlog (root)
        || root.indexOf (juce::CharPointer_ASCII ("<?")) >= 0
        || ! closesItsRoot (root))
        return {};
    return juce::parseXML (text);
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);

    // UTF-16 with its byte-order mark: the framework turns it into well-formed text.
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return parseCheckedXml (juce::String::createStringFromData (data, (int) size));

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    const auto* text = reinterpret_cast<const char*> (bytes);
    if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return {};

    return parseCheckedXml (juce::String::fromUTF8 (text, (int) size));
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file)
{
    juce::MemoryBlock content;
    if (! file.existsAsFile() || ! file.loadFileAsData (content))
        return {};
    return parseXmlText (content.getData(), content.getSize());
}

bool replaceFileWithText (const juce::File& file, const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();
    const juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (text.toRawUTF8(), size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.getFile().getSize() == (juce::int64) size && temporary.overwriteTargetFileWithTemporary();
}

std::unique_ptr<juce::XmlElement> xmlFromBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    const int available = std::min (sizeInBytes - 8, length);
    const auto* text = static_cast<const char*> (data) + 8;

    // The text ends at its first zero byte, as a C string would.
    int size = 0;
    while (size < available && text[size] != 0)
        ++size;
    return parseXmlText (text, (size_t) size);
}
} // namespace keld::state

//==============================================================================
namespace
{
namespace ids
{
    const juce::Identifier presetName ("presetName");
    const juce::Identifier factory ("factory");
    const juce::Identifier version ("version");
    const juce::Identifier id ("id");
    const juce::Identifier value ("value");

    const juce::Identifier material ("MATERIAL");
    const juce::Identifier harp ("HARP");
    const juce::Identifier midiMap ("MIDI_MAP");
    const juce::Identifier midiSettings ("MIDI_SETTINGS");

    const juce::Identifier town ("town");
    const juce::Identifier bells ("bells");
    const juce::Identifier townFromClip ("townFromClip");
    const juce::Identifier clip ("clip");
    const juce::Identifier myTouch ("myTouch");

    const juce::Identifier channel ("channel");
    const juce::Identifier programChange ("programChange");
    const juce::Identifier thru ("thru");
    const juce::Identifier outChannel ("outChannel");
} // namespace ids

constexpr const char* stateVersion = "1.1.0";

using keld::tarn::numRingers;
constexpr const char* ringerLetters[numRingers] = { "A", "B", "C", "D" };

/** The range of each harp lane's steps, by lane index. */
struct LaneRange { double min, max; };
constexpr LaneRange laneRanges[keld::rowandel::numLanes] = {
    { 0.0, 12.0 },  // NOTE
    { -2.0, 2.0 },  // OCTAVE
    { 0.0, 1.0 },   // VELOCITY
    { 0.0, 1.0 },   // GATE
    { 1.0, 4.0 },   // RATCHET
    { 0.0, 1.0 },   // CHANCE
    { 0.0, 5.0 },   // ORNAMENT
};

juce::Identifier ringerKey (const char* stem, int ringer)
{
    return juce::Identifier (juce::String (stem) + ringerLetters[ringer]);
}

juce::Identifier laneKey (int lane)
{
    return juce::Identifier ("lane" + juce::String (lane));
}

/** `text` cut at every `separator`; with `keepEmpty` an empty piece between two separators (or
    after a last one) stays, without it empty pieces are dropped. An empty text has no pieces. */
juce::StringArray splitAt (const juce::String& text, juce::juce_wchar separator, bool keepEmpty)
{
    juce::StringArray pieces;
    if (text.isEmpty())
        return pieces;

    auto start = text.getCharPointer();
    auto p = start;
    for (;;)
    {
        const auto c = *p;
        if (c == separator || c == 0)
        {
            if (keepEmpty || p != start)
                pieces.add (juce::String (start, p));
            if (c == 0)
                break;
            ++p;
            start = p;
            continue;
        }
        ++p;
    }
    return pieces;
}

/** A note list as text: decimal integers joined by single blanks. */
juce::String notesToText (const std::vector<int>& notes)
{
    juce::String text;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (i > 0)
            text << ' ';
        text << notes[i];
    }
    return text;
}

/** A note list read from text: pieces between blanks, each read as atoi reads it and held to
    0..127; empty pieces are skipped. */
std::vector<int> notesFromText (const juce::String& text)
{
    std::vector<int> notes;
    for (const auto& piece : splitAt (text, ' ', false))
        notes.push_back (juce::jlimit (0, 127, keld::state::leadingInt (piece)));
    return notes;
}

/** Takes the first child of `type` out of `tree` and returns it (invalid when there is none);
    every further child of that type is removed too, so a stale copy cannot come back later. */
juce::ValueTree takeChild (juce::ValueTree& tree, const juce::Identifier& type)
{
    juce::ValueTree first;
    for (int i = 0; i < tree.getNumChildren();)
    {
        auto child = tree.getChild (i);
        if (child.hasType (type))
        {
            if (! first.isValid())
                first = child;
            tree.removeChild (i, nullptr);
            continue;
        }
        ++i;
    }
    return first;
}

/** A plain value held to a parameter's range and snapped as the parameter itself snaps it. */
float paramPlain (const juce::RangedAudioParameter& p, double plain)
{
    const auto& range = p.getNormalisableRange();
    const auto held = (float) juce::jlimit ((double) range.start, (double) range.end, plain);
    return p.convertFrom0to1 (p.convertTo0to1 (held));
}

/** The MIDI settings of a state's "MIDI_SETTINGS" tree, each held to its range; the defaults
    where the tree is missing. */
void readMidiSettings (const juce::ValueTree& settings, KeldTarnProcessor::MidiSettings& into)
{
    int channel = 0, outChannel = 1;
    bool programChange = true, thru = false;
    if (settings.isValid())
    {
        channel = keld::state::readInt (settings.getProperty (ids::channel), 0);
        channel = channel < 1 ? 0 : std::min (channel, 16);
        outChannel = keld::state::readInt (settings.getProperty (ids::outChannel), 1);
        outChannel = outChannel < 2 ? 1 : std::min (outChannel, 16);
        programChange = (bool) settings.getProperty (ids::programChange, true);
        thru = (bool) settings.getProperty (ids::thru, false);
    }
    into.channel.store (channel);
    into.programChange.store (programChange);
    into.thru.store (thru);
    into.outChannel.store (outChannel);
}

/** Holds every value the parameter tree will take from `tree` to its parameter's range (a value
    that is not a finite number takes the parameter's default), and gives every parameter the
    state does not name its current value. (The tree takes a value from any child whose id names
    a parameter, whatever the child's type; left to itself it would give a parameter without a
    child its default.) */
void holdParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts,
                          const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::vector<bool> named ((size_t) KeldTarnProcessor::numParams, false);
    for (auto child : tree)
    {
        if (! child.hasProperty (ids::id))
            continue;
        auto* p = apvts.getParameter (child.getProperty (ids::id).toString());
        if (p == nullptr)
            continue;

        named[(size_t) p->getParameterIndex()] = true;
        if (! child.hasProperty (ids::value))
            continue;  // the parameter takes its default

        const auto number = keld::state::finiteNumber (child.getProperty (ids::value));
        const float plain = number ? paramPlain (*p, *number) : p->convertFrom0to1 (p->getDefaultValue());
        child.setProperty (ids::value, plain, nullptr);
    }

    for (auto* param : parameters)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (param);
        if (p == nullptr || named[(size_t) p->getParameterIndex()])
            continue;
        juce::ValueTree child ("PARAM");
        child.setProperty (ids::id, p->getParameterID(), nullptr);
        child.setProperty (ids::value, keld::plainValueOf (*p), nullptr);
        tree.appendChild (child, nullptr);
    }
}
} // namespace

//==============================================================================
juce::ValueTree KeldTarnProcessor::makeStateTree()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The parameter tree's own state, with every current value flushed into it.
    auto tree = apvts.copyState();

    // A value a controller moved that the timer has not yet handed to the parameter tree is the
    // parameter's own: the state holds what plays.
    if (midiMap != nullptr)
    {
        for (size_t i = 0; i < midiMap->params.size(); ++i)
        {
            auto* p = midiMap->params[i];
            if (p == nullptr || ! midiMap->isUnannounced (i))
                continue;
            for (auto child : tree)
                if (child.getProperty (ids::id).toString() == p->getParameterID())
                    child.setProperty (ids::value, keld::plainValueOf (*p), nullptr);
        }
    }

    tree.setProperty (ids::presetName, currentHeld.name, nullptr);
    tree.setProperty (ids::factory, currentHeld.factory, nullptr);
    tree.setProperty (ids::version, stateVersion, nullptr);

    // A saved state never holds a performance key down.
    for (int row = 0; row < numHarpParams; ++row)
    {
        if (keld::rowandel::getParamSpec (row).kind != keld::ParamKind::momentary)
            continue;
        const auto id = harpId (row);
        for (auto child : tree)
            if (child.getProperty (ids::id).toString() == id)
                child.setProperty (ids::value, 0.0, nullptr);
    }

    // The held state is written fresh below; links and settings belong to the blob alone.
    takeChild (tree, ids::material);
    takeChild (tree, ids::harp);
    takeChild (tree, ids::midiMap);
    takeChild (tree, ids::midiSettings);

    const auto& m = currentHeld.material;

    juce::ValueTree material (ids::material);
    {
        juce::StringArray chords;
        for (const auto& chord : m.town)
            chords.add (notesToText (chord));
        material.setProperty (ids::town, chords.joinIntoString ("|"), nullptr);
    }
    material.setProperty (ids::bells, notesToText (m.bells), nullptr);
    material.setProperty (ids::townFromClip, currentHeld.townFromClip, nullptr);
    material.setProperty (ids::clip, currentHeld.clip, nullptr);

    for (int r = 0; r < numRingers; ++r)
    {
        const auto& card = m.cards[(size_t) r];
        const int length = juce::jlimit (1, keld::tarn::Card::maxSteps, card.length);

        juce::String cardText;
        bool anyStrike = false;
        for (int i = 0; i < length; ++i)
            anyStrike = anyStrike || card.steps[(size_t) i] != keld::tarn::Card::under;
        if (anyStrike)
            for (int i = 0; i < length; ++i)
                cardText << (char) ('0' + std::min<int> (card.steps[(size_t) i], keld::tarn::Card::knot));

        const auto& clip = m.ringerClips[(size_t) r];
        juce::StringArray notes;
        for (const auto& n : clip.notes)
            notes.add (juce::String (n.start, 4) + ":" + juce::String (n.length, 4) + ":"
                       + juce::String (n.note) + ":" + juce::String (n.velocity));

        material.setProperty (ringerKey ("card", r), cardText, nullptr);
        material.setProperty (ringerKey ("cardLength", r), card.length, nullptr);
        material.setProperty (ringerKey ("ringerClip", r), notes.joinIntoString (" "), nullptr);
        material.setProperty (ringerKey ("ringerClipBeats", r), clip.beats, nullptr);
    }
    material.setProperty (ids::myTouch, juce::String (m.myTouch), nullptr);
    tree.appendChild (material, nullptr);

    juce::ValueTree harp (ids::harp);
    for (int lane = 0; lane < keld::rowandel::numLanes; ++lane)
    {
        juce::StringArray steps;
        for (int step = 0; step < keld::rowandel::stepsPerLane; ++step)
            steps.add (juce::String ((double) currentHeld.lanes.at (lane, step), 4));
        harp.setProperty (laneKey (lane), steps.joinIntoString (" "), nullptr);
    }
    harp.setProperty (ids::clip, currentHeld.harpClip, nullptr);
    tree.appendChild (harp, nullptr);

    return tree;
}

//==============================================================================
void KeldTarnProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = makeStateTree();

    tree.appendChild (midiMap->toTree(), nullptr);

    juce::ValueTree settings (ids::midiSettings);
    settings.setProperty (ids::channel, midiSettings.channel.load(), nullptr);
    settings.setProperty (ids::programChange, midiSettings.programChange.load(), nullptr);
    settings.setProperty (ids::thru, midiSettings.thru.load(), nullptr);
    settings.setProperty (ids::outChannel, midiSettings.outChannel.load(), nullptr);
    tree.appendChild (settings, nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void KeldTarnProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr)
        return;

    // Too short, another magic, no length or no XML: nothing changes at all.
    const auto xml = keld::state::xmlFromBlob (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // Links and settings never stay in the parameter tree's state: a copy left there would be
    // written again by every later save, ahead of the fresh one, and win at the next load.
    const auto map = takeChild (tree, ids::midiMap);
    const auto settings = takeChild (tree, ids::midiSettings);

    // The MIDI settings, whatever the root.
    readMidiSettings (settings, midiSettings);

    if (tree.hasType (apvts.state.getType()))
        loadSound (tree);

    // The links, whatever the root; loading them rewrites the map file.
    if (map.isValid())
        midiMap->fromTree (map, true);
}

void KeldTarnProcessor::loadSound (juce::ValueTree& tree)
{
    auto loaded = std::make_unique<Held>();
    loaded->name = tree.getProperty (ids::presetName, "INIT").toString();
    loaded->factory = juce::jlimit (0, keld::tarn::numPrograms - 1, keld::state::readInt (tree.getProperty (ids::factory), 0));

    materialFromTree (tree.getChildWithName (ids::material), *loaded);
    harpFromTree (tree.getChildWithName (ids::harp), *loaded);
    takeChild (tree, ids::material);
    takeChild (tree, ids::harp);

    holdParameterValues (tree, apvts, getParameters());
    apvts.replaceState (tree);

    currentHeld = *loaded;
    postHeld();

    originalTowerValues.reset();
    showingOriginal = false;

    // Let the parameter tree record what it has taken now, so nothing it holds back lands in the
    // fresh history later; loading a state ends with an empty history.
    apvts.copyState();
    undoManager.clearUndoHistory();
}

//==============================================================================
void KeldTarnProcessor::materialFromTree (const juce::ValueTree& tree, Held& target)
{
    if (! tree.isValid())
        return;

    auto& m = target.material;

    m.town.clear();
    for (const auto& piece : splitAt (tree.getProperty (ids::town).toString(), '|', true))
        m.town.push_back (notesFromText (piece));

    m.bells = notesFromText (tree.getProperty (ids::bells).toString());
    target.townFromClip = (bool) tree.getProperty (ids::townFromClip, false);
    target.clip = tree.getProperty (ids::clip).toString();

    for (int r = 0; r < numRingers; ++r)
    {
        auto& card = m.cards[(size_t) r];
        card = keld::tarn::Card {};

        const auto text = tree.getProperty (ringerKey ("card", r)).toString();
        const int textLength = text.length();
        card.length = juce::jlimit (1, keld::tarn::Card::maxSteps,
                                    keld::state::readInt (tree.getProperty (ringerKey ("cardLength", r)), textLength));

        auto p = text.getCharPointer();
        for (int i = 0; i < keld::tarn::Card::maxSteps && ! p.isEmpty(); ++i, ++p)
        {
            const auto c = *p;
            card.steps[(size_t) i] = c < '0' ? (std::uint8_t) keld::tarn::Card::under
                                             : (std::uint8_t) std::min<juce::juce_wchar> (c - '0', keld::tarn::Card::knot);
        }

        auto& clip = m.ringerClips[(size_t) r];
        clip = keld::tarn::RingerClip {};
        for (const auto& piece : splitAt (tree.getProperty (ringerKey ("ringerClip", r)).toString(), ' ', true))
        {
            if ((int) clip.notes.size() >= keld::tarn::RingerClip::maxNotes)
                break;

            const auto parts = splitAt (piece, ':', true);
            if (parts.size() != 4)
                continue;

            // A time that is not a finite number makes the piece unreadable: skip it.
            const double start = parts[0].getDoubleValue();
            const double length = parts[1].getDoubleValue();
            if (! std::isfinite (start) || ! std::isfinite (length))
                continue;

            keld::tarn::ClipNote note;
            note.start = keld::tarn::heldClipBeats (start);
            note.length = keld::tarn::heldClipBeats (length);
            note.note = juce::jlimit (0, 127, keld::state::leadingInt (parts[2]));
            note.velocity = juce::jlimit (1, 127, keld::state::leadingInt (parts[3]));
            clip.notes.push_back (note);
        }

        const auto beats = keld::state::finiteNumber (tree.getProperty (ringerKey ("ringerClipBeats", r)));
        clip.beats = beats ? keld::tarn::heldClipBeats (*beats) : 0.0;
    }

    const auto touchText = tree.getProperty (ids::myTouch).toString().toUpperCase();
    std::string touch;
    for (auto p = touchText.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == 'P' || *p == 'B' || *p == 'S')
            touch.push_back ((char) *p);
    m.myTouch = std::move (touch);
}

void KeldTarnProcessor::harpFromTree (const juce::ValueTree& tree, Held& target)
{
    target.lanes = keld::rowandel::Material {};
    target.harpClip = {};

    if (! tree.isValid())
        return;

    for (int lane = 0; lane < keld::rowandel::numLanes; ++lane)
    {
        const auto pieces = splitAt (tree.getProperty (laneKey (lane)).toString(), ' ', false);
        const auto& range = laneRanges[lane];
        for (int step = 0; step < keld::rowandel::stepsPerLane && step < pieces.size(); ++step)
        {
            // A step that does not read as a finite number keeps its default.
            const auto number = keld::state::finiteNumber (pieces[step]);
            if (number)
                target.lanes.at (lane, step) = (float) juce::jlimit (range.min, range.max, *number);
        }
    }

    target.harpClip = tree.getProperty (ids::clip).toString();
}

//==============================================================================
bool KeldTarnProcessor::saveUserPreset (const juce::File& chosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (chosen == juce::File())
        return false;

    // The sound is named after the file at once, whether or not the file can be written.
    const auto file = chosen.withFileExtension ("tarn");
    currentHeld.name = file.getFileNameWithoutExtension();

    const auto xml = makeStateTree().createXml();
    if (xml == nullptr)
        return false;

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // Written to a temporary file that then replaces the target: never a half file.
    return keld::state::replaceFileWithText (file, xml->toString());
}

bool KeldTarnProcessor::loadUserPreset (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto xml = keld::state::parseXmlFile (file);
    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
        return false;

    const auto root = juce::ValueTree::fromXml (*xml);
    if (! root.isValid())
        return false;

    // Values by table id: every tower row the file does not name takes its default; the harp's
    // rows are taken only when the file names at least one of them.
    auto tower = keld::tarn::defaultValues();
    auto harp = keld::rowandel::defaultValues();
    bool carriesHarp = false;

    for (const auto& child : root)
    {
        if (! child.hasProperty (ids::id) || ! child.hasProperty (ids::value))
            continue;

        const auto id = child.getProperty (ids::id).toString();
        const auto number = keld::state::finiteNumber (child.getProperty (ids::value));

        for (int row = 0; row < numTowerParams; ++row)
        {
            const auto& spec = keld::tarn::getParamSpec (row);
            if (id == spec.id && number)
                tower[(size_t) row] = (float) juce::jlimit ((double) spec.min, (double) spec.max, *number);
        }

        if (id.startsWith (keld::harpIdPrefix))
        {
            for (int row = 0; row < numHarpParams; ++row)
            {
                if (id != harpId (row))
                    continue;
                carriesHarp = true;
                const auto& spec = keld::rowandel::getParamSpec (row);
                if (number)
                    harp[(size_t) row] = (float) juce::jlimit ((double) spec.min, (double) spec.max, *number);
            }
        }
    }

    const auto presetName = file.getFileNameWithoutExtension();
    const auto before = std::make_unique<Held> (currentHeld);

    // Parameter changes the tree has not recorded yet belong to the step before this one.
    apvts.copyState();
    undoManager.beginNewTransaction (keld::tarn::undo::stepName ("PRESET  " + presetName));

    applyValues (tower);

    if (carriesHarp)
    {
        keepRig (harp);
        applyHarpValues (harp);
        harpFromTree (root.getChildWithName (ids::harp), currentHeld);
    }

    currentHeld.name = presetName;
    materialFromTree (root.getChildWithName (ids::material), currentHeld);

    addHeldStep (*before);

    originalTowerValues.reset();
    showingOriginal = false;
    return true;
}
