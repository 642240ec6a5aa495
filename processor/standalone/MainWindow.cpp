/*
 * Shows the processor's editor in a standalone document window. An inner host component owns the
 * editor and keeps its own size equal to the editor's size as drawn. A bounds constrainer lets the
 * window take only sizes that the editor's constrainer accepts once the window frame is taken off.
 * Whenever the holder replaces its processor, the window rebuilds the host. It opens at the
 * position saved on the last close, or centred on the main display, and a title-bar options button
 * opens an asynchronous menu whose choices go to the holder.
 */
#include "processor/standalone/MainWindow.h"

namespace keld::standalone
{
//==============================================================================
/** Holds the editor; takes the editor's size (as it appears, through any transform of its own)
    and, when the window is resized, hands the new size on to the editor. */
class MainWindow::EditorHost final : public juce::Component,
                                     private juce::ComponentListener
{
public:
    // A processor with no editor of its own gets the generic parameter editor. If
    // createEditorIfNeeded still yields nullptr, the host stays empty and every method that checks
    // the editor does nothing.
    explicit EditorHost (juce::AudioProcessor& processorToShow)
        : processor (processorToShow),
          editor (processor.hasEditor() ? processor.createEditorIfNeeded()
                                        : new juce::GenericAudioProcessorEditor (processor))
    {
        if (editor == nullptr)
            return;

        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        followEditor();
    }

    ~EditorHost() override
    {
        if (editor == nullptr)
            return;

        // The listener is removed first, and the processor is told before the editor is destroyed,
        // so that it drops its record of this editor while the object still exists.
        editor->removeComponentListener (this);
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    juce::ComponentBoundsConstrainer* getEditorConstrainer() const noexcept
    {
        return editor != nullptr ? editor->getConstrainer() : nullptr;
    }

    // While followEditor is matching the host to the editor, only the editor's position is
    // corrected. Otherwise the new size came from the window and is handed to the editor through
    // its constrainer, in the editor's own coordinates so that its transform is undone.
    void resized() override
    {
        if (editor == nullptr)
            return;

        // The editor's own top left that lands on this component's top left.
        const auto origin = juce::Point<float>().transformedBy (editor->getTransform().inverted());

        if (following)
            editor->setTopLeftPosition (origin.roundToInt());
        else
            editor->setBoundsConstrained (editor->getLocalArea (this, getLocalBounds().toFloat())
                                              .withPosition (origin)
                                              .toNearestInt());
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { followEditor(); }

    // Sizes the host to the editor's bounds as seen from here: a 400 by 300 editor under a 2x
    // scale transform makes an 800 by 600 host. The flag stops resized from pushing that size back
    // into the editor.
    void followEditor()
    {
        const juce::ScopedValueSetter<bool> inside (following, true);
        const auto shown = getLocalArea (editor.get(), editor->getLocalBounds());
        setSize (shown.getWidth(), shown.getHeight());
    }

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool following = false;
};

//==============================================================================
/** Lets the window take only sizes that the editor takes: the window's bounds less its frame and
    title bar go through the editor's constrainer, and the edges not being dragged stay put. */
class MainWindow::EditorConstrainer final : public juce::ComponentBoundsConstrainer
{
public:
    explicit EditorConstrainer (MainWindow& windowToConstrain) : window (windowToConstrain) {}

    // With no editor constrainer, the default rules apply. Otherwise, when only the left edge is
    // dragged, x becomes previous.getRight() minus the width the editor allowed, so the right edge
    // stays put; the same holds for top and bottom.
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right) override
    {
        auto* host = dynamic_cast<EditorHost*> (window.getContentComponent());
        auto* inner = host != nullptr ? host->getEditorConstrainer() : nullptr;

        if (inner == nullptr)
        {
            ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
            return;
        }

        // The editor's constrainer works on editor sizes, so the frame is taken off the proposed
        // and previous bounds first and added back afterwards.
        const auto frame = frameAroundEditor();
        auto editorBounds = frame.subtractedFrom (bounds);
        inner->checkBounds (editorBounds, frame.subtractedFrom (previous), limits, top, left, bottom, right);
        const auto size = frame.addedTo (editorBounds);

        // Grow or shrink away from the edges that stay.
        const auto x = left && ! right ? previous.getRight() - size.getWidth()
                                       : (right && ! left ? previous.getX() : bounds.getX());
        const auto y = top && ! bottom ? previous.getBottom() - size.getHeight()
                                       : (bottom && ! top ? previous.getY() : bounds.getY());
        bounds = { x, y, size.getWidth(), size.getHeight() };
    }

private:
    // The native frame, when the platform reports one, plus the border around the content
    // component; without a peer or reported frame, only that border.
    juce::BorderSize<int> frameAroundEditor() const
    {
        juce::BorderSize<int> frame;

        if (auto* peer = window.getPeer())
            if (const auto native = peer->getFrameSizeIfPresent())
                frame = *native;

        return frame.addedTo (window.getContentComponentBorder());
    }

    MainWindow& window;
};

//==============================================================================
MainWindow::MainWindow (PluginHolder& holderToShow)
    : juce::DocumentWindow (applicationName,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      holder (holderToShow),
      constrainer (std::make_unique<EditorConstrainer> (*this))
{
    setConstrainer (constrainer.get());
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    juce::Component::addAndMakeVisible (optionsButton);
    optionsButton.setTriggeredOnMouseDown (true);
    optionsButton.onClick = [this] { showOptionsMenu(); };

    // Clearing the content deletes the host, and with it the editor, before the processor goes
    // away. A new processor then gets a fresh host and editor.
    holder.onProcessorGoing = [this] { clearContentComponent(); };
    holder.onProcessorMade = [this] { showEditor(); };

    // The editor is shown first so the window already has its size when placeOnScreen uses it.
    showEditor();
    setBoundsConstrained (placeOnScreen());
}

MainWindow::~MainWindow()
{
    // The position is stored for placeOnScreen on the next start. The callbacks are removed so the
    // holder cannot call into a destroyed window.
    auto& settings = holder.getSettings();
    settings.setValue ("windowX", getX());
    settings.setValue ("windowY", getY());

    holder.onProcessorGoing = nullptr;
    holder.onProcessorMade = nullptr;
    clearContentComponent();
}

void MainWindow::showEditor()
{
    auto* host = new EditorHost (*holder.getProcessor());
    // Replacing the content deletes any previous host, and the window resizes to fit the new one.
    setContentOwned (host, true);

    if (auto* editor = host->getEditor())
        setResizable (editor->isResizable(), false);
}

juce::Rectangle<int> MainWindow::placeOnScreen() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto& settings = holder.getSettings();
    const auto width = getWidth();
    const auto height = getHeight();

    // A stored position is used only when both coordinates were saved and the stored rectangle
    // lies on some display.
    if (settings.containsKey ("windowX") && settings.containsKey ("windowY"))
    {
        const juce::Rectangle<int> stored (settings.getIntValue ("windowX"), settings.getIntValue ("windowY"),
                                           width, height);

        if (const auto* display = displays.getDisplayForRect (stored))
        {
            // Kept on the screen it was on, whole where it fits.
            const auto area = display->userArea;
            // Keeps the window whole on that display where it fits. With a user area from 0 to
            // 1920 and a width of 800, a stored x of 1500 becomes 1120. A window wider than the
            // area is pinned to its left edge by the jmax.
            return stored.withPosition (juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - width), stored.getX()),
                                        juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - height), stored.getY()));
        }
    }

    if (const auto* primary = displays.getPrimaryDisplay())
        return juce::Rectangle<int> (width, height).withCentre (primary->userArea.getCentre());

    return getBounds();
}

void MainWindow::closeButtonPressed()
{
    // The state is saved before the application quits.
    holder.savePluginState();
    juce::JUCEApplicationBase::quit();
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    // Places the button inside the left end of the title bar, with its height taken from the title
    // bar's.
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}

void MainWindow::showOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveState, TRANS ("Save current state..."));
    menu.addItem (loadState, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetState, TRANS ("Reset to default state"));

    // The menu returns later; the safe pointer turns a choice made after the window is gone into
    // nothing.
    juce::Component::SafePointer<MainWindow> window (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                        [window] (int item)
                        {
                            if (window != nullptr)
                                window->runMenuItem (item);
                        });
}

void MainWindow::runMenuItem (int item)
{
    switch (item)
    {
        case audioSettings: holder.showAudioSettingsDialog(); break;
        case saveState:     holder.askUserToSaveState(); break;
        case loadState:     holder.askUserToLoadState(); break;
        case resetState:    holder.resetToDefaultState(); break;
        // An item id outside the four menu entries does nothing.
        default:            break;
    }
}
} // namespace keld::standalone
