// The end-to-end test's window onto the running application (see TestHook.h).
#include "app/TestHook.h"

#include "editor/PluginEditor.h"
#include "look/Palette.h"

#include <chrono>
#include <thread>

namespace keld::standalone
{
namespace
{
// Searches depth first, the root itself before its children, and returns the first editor found,
// or null when the tree holds none.
KeldTarnEditor* findEditor (juce::Component& root)
{
    if (auto* editor = dynamic_cast<KeldTarnEditor*> (&root))
        return editor;

    for (auto* child : root.getChildren())
        if (auto* editor = findEditor (*child))
            return editor;

    return nullptr;
}

// Gives "x y w h" with single spaces, so (10, 20, 300, 200) reads "10 20 300 200".
juce::String rectangleText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
           + juce::String (r.getHeight());
}

// Turns each tab, carriage return and newline into a space, so a name or text can never split a
// line or shift the tab-separated columns.
juce::String oneLine (juce::String text)
{
    return text.replaceCharacters ("\t\r\n", "   ");
}

/** The kind, value and text of one control, or nothing for a component that is no control. */
bool describe (juce::Component& c, juce::String& kind, juce::String& value, juce::String& text)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
    {
        kind = "slider";
        value = juce::String (slider->getValue(), 6);
        text = slider->getTextFromValue (slider->getValue());
        return true;
    }
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        kind = "combo";
        value = juce::String (box->getSelectedId());
        text = box->getText();
        return true;
    }
    // Checked after the slider and the combo box; any button, toggle or not, reports its toggle
    // state as 1 or 0.
    if (auto* button = dynamic_cast<juce::Button*> (&c))
    {
        kind = "button";
        value = button->getToggleState() ? "1" : "0";
        text = button->getButtonText();
        return true;
    }
    return false;
}

/** The editor's own names for its header controls, which carry no text of their own. */
juce::String memberName (const KeldTarnEditor& e, const juce::Component& c)
{
    const std::pair<const juce::Component*, const char*> named[] = {
        { &e.prevButton, "prev" },      { &e.nextButton, "next" },       { &e.presetButton, "preset" },
        { &e.saveButton, "save" },      { &e.midiKey, "midi" },          { &e.skinButton, "skin" },
        { &e.randomKey, "random" },     { &e.undoKey, "undo" },          { &e.redoKey, "redo" },
        { &e.historyKey, "history" },   { &e.resetKey, "reset" },        { &e.takeButton, "take" },
        { &e.takeChip, "takeChip" },    { &e.tempoKnob, "tempo" },       { &e.towerPanel, "towerPanel" },
        { &e.content, "content" },      { &e.nameSpot, "nameSpot" },
    };
    for (const auto& [component, name] : named)
        if (component == &c)
            return name;

    // The harp page may not exist yet, so its lanes are matched only through a non-null page.
    if (e.harpPage != nullptr && &c == &e.harpPage->lanes)
        return "lanes";

    for (const auto& [component, label] : e.knobLabels)
        if (component == &c)
            return label;

    // The last resort, and empty for an unnamed component, which then counts only if it is a
    // control.
    return c.getName();
}

void listControls (const KeldTarnEditor& editor, juce::Component& c, juce::String& out)
{
    // A component that is not showing has no showing children either, so its whole subtree is
    // skipped.
    if (! c.isShowing())
        return;

    juce::String kind, value, text;
    const auto name = memberName (editor, c);
    if (describe (c, kind, value, text) || name.isNotEmpty())
    {
        if (kind.isEmpty())
            kind = "component";
        // Six tab-separated columns: name (or the text when unnamed), kind, screen rectangle,
        // value, text and the midiTarget property.
        out << oneLine (name.isNotEmpty() ? name : text) << "\t" << kind << "\t" << rectangleText (c.getScreenBounds())
            << "\t" << value << "\t" << oneLine (text) << "\t" << c.getProperties()["midiTarget"].toString() << "\n";
    }

    for (auto* child : c.getChildren())
        listControls (editor, *child, out);
}
/** The windows of their own that show besides the main one (a popup menu, a submenu): their
    component's name ("menu" for a menu), kind "popup" and screen rectangle. */
void listPopups (const juce::Component& mainWindow, juce::String& out)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        // Skips the main window, so only the extra top-level windows, such as menus, are listed.
        if (c == nullptr || c == &mainWindow || ! c->isShowing())
            continue;
        const auto name = c->getName().isNotEmpty() ? c->getName() : juce::String ("popup");
        // The value, text and target columns stay empty, so a popup line keeps the same six
        // columns as a control line.
        out << oneLine (name) << "\tpopup\t" << rectangleText (c->getScreenBounds()) << "\t\t\t\n";
    }
}
} // namespace

std::unique_ptr<TestHook> TestHook::startIfAsked (juce::Component& window)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("KELD_TARN_TEST_HOOK", {});
    // A relative path is refused, so the folder never depends on the working directory.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return nullptr;

    const juce::File folder (path);
    if (! folder.createDirectory())
        return nullptr;

    // Built with new because the constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<TestHook> (new TestHook (window, folder));
}

void TestHook::delaySavingIfAsked()
{
    const auto asked = juce::SystemStats::getEnvironmentVariable ("KELD_TARN_TEST_SLOW_SAVING_MS", {}).trim();
    // Digits only and at most six of them, so getIntValue cannot overflow an int; a sign, a space
    // inside or a fraction is refused.
    if (asked.isEmpty() || ! asked.containsOnly ("0123456789") || asked.length() > 6)
        return;

    // "250000" becomes 10000 ms; "0" passes the check but sleeps not at all.
    const auto ms = juce::jmin (asked.getIntValue(), 10'000);
    if (ms > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

TestHook::TestHook (juce::Component& w, const juce::File& f) : window (&w), folder (f)
{
    // Polls every 100 ms on the message thread; nothing is written before the first tick.
    startTimer (100);
}

TestHook::~TestHook()
{
    stopTimer();
}

void TestHook::timerCallback()
{
    // The window is held by a SafePointer and so reads null once deleted; the editor is found anew
    // each tick.
    auto* editor = window != nullptr ? findEditor (*window) : nullptr;
    if (editor == nullptr)
        return;

    // The stamp comes first, so two identical status texts shown one after the other still make
    // two different files.
    write ("status", juce::String (editor->statusStamp) + "\t" + oneLine (editor->statusText) + "\n", lastStatus);

    juce::String controls;
    controls << "editor\t" << rectangleText (editor->getScreenBounds()) << "\t"
             << (keld::tarn::currentSkin() == keld::tarn::Skin::space ? "SPACE" : "KELD") << "\t"
             << (editor->thanksShowing() ? "thanks" : editor->harpPageShowing() ? "harp" : "tower") << "\t"
             << (editor->randomDockOpen() ? "random " : "") << (editor->resetPanelOpen() ? "reset " : "")
             << (editor->historyOpen() ? "history " : "") << (editor->thanksShowing() ? "thanks" : "") << "\t"
             << juce::String ((juce::pointer_sized_uint) (editor->getPeer() != nullptr ? editor->getPeer()->getNativeHandle()
                                                                                    : nullptr))
             << "\n";
    // Areas of the tower view that are no components of their own.
    if (editor->content.isShowing() && ! editor->harpPageShowing())
    {
        // Rows are named loomA, loomB and so on, their areas turned from content coordinates into
        // screen coordinates.
        for (int r = 0; r < (int) editor->rows.size(); ++r)
            controls << "loom" << juce::String::charToString ((juce::juce_wchar) ('A' + r)) << "\tarea\t"
                     << rectangleText (editor->content.localAreaToGlobal (editor->rows[(size_t) r].loomArea)) << "\t\t\t\n";
        controls << "townStrip\tarea\t" << rectangleText (editor->content.localAreaToGlobal (editor->townStrip))
                 << "\t\t\t\n";
    }
    // The editor's children are listed, not the editor itself, whose line was already written
    // above.
    for (auto* child : editor->getChildren())
        listControls (*editor, *child, controls);
    // Popups come last, after every control.
    listPopups (*window, controls);
    write ("controls", controls, lastControls);
}

void TestHook::write (const juce::String& name, const juce::String& text, juce::String& lastWritten)
{
    // Unchanged text is not rewritten, so a reader sees a file change only when the window did.
    if (text == lastWritten)
        return;

    // lastWritten moves only on success, so a failed write is tried again on the next tick.
    if (writeWhole (folder, name, text))
        lastWritten = text;
}

bool TestHook::writeWhole (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    // replaceFileIn renames over the old file; moveFileTo would delete it first, leaving a moment
    // with no file at all for a reader to find.
    const auto temporary = folder.getChildFile (name + ".new");
    // "status" is written as "status.new" first; the && skips the rename when that write fails.
    return temporary.replaceWithText (text) && temporary.replaceFileIn (folder.getChildFile (name));
}
} // namespace keld::standalone
