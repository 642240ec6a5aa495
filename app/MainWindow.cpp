#include "app/MainWindow.h"

#include "app/WindowPlacement.h"

#include "editor/EditorSettings.h"

namespace keld::standalone
{
namespace
{
/** The desktop's screens as the placement sees them. */
std::vector<ScreenAreas> desktopScreens()
{
    std::vector<ScreenAreas> screens;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        screens.push_back ({ display.totalArea, display.userArea });
    return screens;
}
} // namespace

//==============================================================================
/** The editor's own limits (its size range and shape, taken from its constrainer) and no larger
    than its window fits on the work area of the screen the window is on: a size the editor opens
    at stops there, and a drag of its corner or of the window's edges stops where the dragged
    edges meet the work area's, the other edges staying where they are. */
class MainWindow::ScreenFit final : public juce::ComponentBoundsConstrainer
{
public:
    ScreenFit (const juce::ComponentBoundsConstrainer& own,
               std::function<keld::tarn::settings::WindowRoom (DraggedEdges)> roomNow)
        : room (std::move (roomNow))
    {
        setSizeLimits (own.getMinimumWidth(), own.getMinimumHeight(), own.getMaximumWidth(), own.getMaximumHeight());
        setFixedAspectRatio (own.getFixedAspectRatio());
    }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right) override
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);

        const DraggedEdges edges { top, left, bottom, right };
        int widest = keld::tarn::settings::widestFitting (room (edges));

        // A window already reaching past where its edges may go (moved partly off the work area)
        // is not made smaller than it was unless the drag asks for it.
        if (top || left || bottom || right)
            widest = std::max (widest, std::min (previous.getWidth(), keld::tarn::settings::widestFitting (room ({}))));

        if (bounds.getWidth() <= widest)
            return;

        // Shrink towards the edges that stay: the dragged ones move back.
        const auto size = keld::tarn::settings::windowSize ((float) (widest / 1000.0));
        const auto shrunk = getFixedAspectRatio() > 0.0 ? size : juce::Point<int> (widest, bounds.getHeight());
        bounds = { left && ! right ? bounds.getRight() - shrunk.x : bounds.getX(),
                   top && ! bottom ? bounds.getBottom() - shrunk.y : bounds.getY(), shrunk.x, shrunk.y };
    }

private:
    std::function<keld::tarn::settings::WindowRoom (DraggedEdges)> room;
};

//==============================================================================
/** Holds the editor; takes the editor's size (as it appears, through any transform of its own)
    and, when the window is resized, hands the new size on to the editor, within `ScreenFit`. */
class MainWindow::EditorHost final : public juce::Component,
                                     private juce::ComponentListener
{
public:
    EditorHost (juce::AudioProcessor& processorToShow,
                std::function<keld::tarn::settings::WindowRoom (DraggedEdges)> room)
        : processor (processorToShow),
          editor (processor.hasEditor() ? processor.createEditorIfNeeded()
                                        : new juce::GenericAudioProcessorEditor (processor))
    {
        if (editor == nullptr)
            return;

        if (auto* own = editor->getConstrainer(); own != nullptr && editor->isResizable())
        {
            fit = std::make_unique<ScreenFit> (*own, std::move (room));
            editor->setConstrainer (fit.get());
        }

        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        followEditor();
    }

    /** Makes the editor as large as it is, or as large as fits if that is smaller. */
    void fitEditor()
    {
        if (editor != nullptr && fit != nullptr)
            editor->setBoundsConstrained (editor->getBounds());
    }

    ~EditorHost() override
    {
        if (editor == nullptr)
            return;

        editor->removeComponentListener (this);
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    juce::ComponentBoundsConstrainer* getEditorConstrainer() const noexcept
    {
        return editor != nullptr ? editor->getConstrainer() : nullptr;
    }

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

    void followEditor()
    {
        const juce::ScopedValueSetter<bool> inside (following, true);
        const auto shown = getLocalArea (editor.get(), editor->getLocalBounds());
        setSize (shown.getWidth(), shown.getHeight());
    }

    juce::AudioProcessor& processor;
    std::unique_ptr<ScreenFit> fit; // outlives the editor, which holds on to it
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
    juce::BorderSize<int> frameAroundEditor() const
    {
        return window.nativeFrame().addedTo (window.getContentComponentBorder());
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

    holder.onProcessorGoing = [this] { clearContentComponent(); };
    holder.onProcessorMade = [this] { showEditor(); };

    // On the screen it opens on first, so that the editor opens at a size that fits there.
    setTopLeftPosition (openingBounds().getPosition());
    showEditor();
    setBounds (openingBounds());
}

MainWindow::~MainWindow()
{
    resetQuestion.reset();

    auto& settings = holder.getSettings();
    settings.setValue ("windowX", getX());
    settings.setValue ("windowY", getY());

    holder.onProcessorGoing = nullptr;
    holder.onProcessorMade = nullptr;
    clearContentComponent();
}

void MainWindow::showEditor()
{
    auto host = std::make_unique<EditorHost> (*holder.getProcessor(),
                                              [this] (DraggedEdges edges) { return roomForDrag (edges); });

    // Fitted before it shows: a size too large for this screen is not stored, and comes back on
    // a screen that holds it.
    if (auto* editor = host->getEditor())
        setResizable (editor->isResizable(), false);
    host->fitEditor();

    setContentOwned (host.release(), true);
}

keld::tarn::settings::WindowRoom MainWindow::room()
{
    return roomForDrag ({});
}

keld::tarn::settings::WindowRoom MainWindow::roomForDrag (DraggedEdges edges)
{
    const auto screens = desktopScreens();
    const auto around = nativeFrame().addedTo (getContentComponentBorder());
    const auto framed = nativeFrame().addedTo (getBounds());
    const auto screen = screenOf (framed, screens);
    if (screen < 0)
        return { juce::Rectangle<int> (1 << 20, 1 << 20), { around.getLeftAndRight(), around.getTopAndBottom() } };

    // The editor keeps its shape: a side with neither edge dragged grows too.
    const auto* host = dynamic_cast<EditorHost*> (getContentComponent());
    const auto* own = host != nullptr ? host->getEditorConstrainer() : nullptr;
    const bool keepsShape = own != nullptr && own->getFixedAspectRatio() > 0.0;
    return { dragReach (framed, screens[(size_t) screen].work, edges, keepsShape),
             { around.getLeftAndRight(), around.getTopAndBottom() } };
}

juce::BorderSize<int> MainWindow::nativeFrame() const
{
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

juce::Rectangle<int> MainWindow::placedOnScreen (juce::Rectangle<int> bounds) const
{
    const auto screens = desktopScreens();

    // A frame that the window manager draws around the window belongs on the screen too.
    const auto frame = nativeFrame();
    return frame.subtractedFrom (placeOnItsScreen (frame.addedTo (bounds), screens));
}

juce::Rectangle<int> MainWindow::openingBounds() const
{
    const auto& settings = holder.getSettings();
    auto bounds = getBounds();

    if (settings.containsKey ("windowX") && settings.containsKey ("windowY"))
        bounds.setPosition (settings.getIntValue ("windowX"), settings.getIntValue ("windowY"));
    else if (const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        bounds.setCentre (primary->userArea.getCentre());

    return placedOnScreen (bounds);
}

void MainWindow::childBoundsChanged (juce::Component* child)
{
    const auto before = getBounds();
    juce::DocumentWindow::childBoundsChanged (child);

    // The editor took another size (chosen in its view menu, dragged by its own corner, a fresh
    // editor after a reset) and the window grew or shrank from its top-left corner with it.
    if (getBounds().getWidth() != before.getWidth() || getBounds().getHeight() != before.getHeight())
        if (const auto placed = placedOnScreen (getBounds()); placed != getBounds())
            setTopLeftPosition (placed.getPosition());
}

void MainWindow::closeButtonPressed()
{
    holder.savePluginState();
    juce::JUCEApplicationBase::quit();
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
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
        case resetState:    askToReset(); break;
        default:            break;
    }
}

void MainWindow::askToReset()
{
    if (resetQuestion != nullptr)
    {
        resetQuestion->toFront (true);
        return;
    }

    resetQuestion = std::make_unique<juce::AlertWindow> (resetTitle, resetText, juce::MessageBoxIconType::WarningIcon, this);
    resetQuestion->addButton (resetButtonText, 1);
    resetQuestion->addButton (cancelButtonText, 0);
    resetQuestion->setEscapeKeyCancels (true);

    juce::Component::SafePointer<MainWindow> window (this);
    resetQuestion->enterModalState (true, juce::ModalCallbackFunction::create ([window] (int answer)
                                    {
                                        if (window != nullptr)
                                            window->resetAnswered (answer);
                                    }),
                                    false);
}

void MainWindow::resetAnswered (int answer)
{
    resetQuestion.reset();
    if (answer == 1)
        holder.resetToDefaultState();
}
} // namespace keld::standalone
