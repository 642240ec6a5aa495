// Mouse gestures as named undo steps, and where a popup-menu click goes.
//
// Every plain press in the window opens a gesture: the plain value of every parameter, a serial
// number and a new undo step. Its release names the step after what changed ("METHOD A  HUNT > BOB")
// and names it again 300 ms later, since the parameter tree records changes late, on its own timer.
// A popup-menu click opens a menu instead: a control's MIDI LEARN menu, a module's menu, or a loom
// card's or the town strip's own menu.
//
// Three kinds of change come without a press of their own and open a gesture themselves: a combo
// box's choice (its list is a window of its own, outside the editor's mouse listener, and answers
// after the release), a control changed from the keyboard, and a burst of wheel turns on one knob
// (the editor turns bound knobs itself, so that the burst is one step and never joins the step
// before). A control that writes its parameter in its own press handler, which runs before the
// editor hears of the press (a hold key), opens the press's gesture from the parameter's gesture.

#include "editor/PluginEditor.h"

#include "harp/Params.h"
#include "look/HistoryPanel.h"
#include "look/MenuSteps.h"
#include "look/PopupClick.h"
#include "processor/PluginProcessor.h"
#include "tower/Params.h"

#include <cmath>
#include <functional>

namespace
{
constexpr int namingDelayMs = 300;
constexpr juce::uint32 wheelPauseMs = 800; // a longer pause between turns begins a new step
constexpr double wheelTravel = 0.15;       // share of a knob's travel one unit of wheel turns it

/** The "midiTarget" a component carries, or -1 without one. */
int targetOf (const juce::Component& c)
{
    const auto* v = c.getProperties().getVarPointer ("midiTarget");
    return v != nullptr ? (int) *v : -1;
}

/** One table's part of a gesture's label, or "" when none of its rows moved. */
template <std::size_t N>
juce::String labelFor (const std::array<juce::RangedAudioParameter*, N>& parameters, const std::array<float, N>& before,
                       const juce::String& prefix, const std::function<juce::String (int)>& nameOf)
{
    const auto now = keld::tarn::ui::plainValues (parameters);
    std::vector<int> moved;
    for (std::size_t i = 0; i < N; ++i)
        if (std::abs (now[i] - before[i]) > 1.0e-6f)
            moved.push_back ((int) i);
    if (moved.empty())
        return {};

    const auto name = prefix + nameOf (moved.front()).toUpperCase();
    if (moved.size() > 1)
        return name + " + " + juce::String ((int) moved.size() - 1) + " MORE";

    const auto row = (std::size_t) moved.front();
    const auto* p = parameters[row];
    const auto text = [p] (float plain) { return p->getText (p->convertTo0to1 (plain), 24).trim(); };
    return name + "  " + text (before[row]) + " > " + text (now[row]);
}

/** Whether a bound control already shows a value its parameter does not have yet: the control
    made the change (its list, a key) and its attachment is about to write it. When the parameter
    moved first (undo, a preset, a controller), the control follows it and shows the same. */
bool leads (const juce::Component& control, const juce::RangedAudioParameter& parameter)
{
    if (const auto* box = dynamic_cast<const juce::ComboBox*> (&control))
    {
        const int items = box->getNumItems();
        return items > 1 && box->getSelectedItemIndex() != juce::roundToInt (parameter.getValue() * (float) (items - 1));
    }
    if (const auto* button = dynamic_cast<const juce::Button*> (&control))
        return button->getClickingTogglesState() && button->getToggleState() != (parameter.getValue() >= 0.5f);
    return false;
}

/** Where one wheel event takes a knob: the wheel's amount times 15 % of the knob's travel, at
    least one step of its interval, within its range. */
double wheelValue (juce::Slider& knob, const juce::MouseWheelDetails& wheel)
{
    const float amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                         * (wheel.isReversed ? -1.0f : 1.0f);
    const double now = knob.getValue();
    const double along = juce::jlimit (0.0, 1.0, knob.valueToProportionOfLength (now) + wheelTravel * amount);
    const double delta = knob.proportionOfLengthToValue (along) - now;
    if (delta == 0.0)
        return now;
    const double next = now + std::max (knob.getInterval(), std::abs (delta)) * (delta < 0.0 ? -1.0 : 1.0);
    return juce::jlimit (knob.getMinimum(), knob.getMaximum(), knob.snapValue (next, juce::Slider::notDragging));
}
} // namespace

//==================================================================================================
/** Hears the bound combo boxes and switches before their attachments do, and the parameters'
    change gestures. */
class KeldTarnEditor::GestureWatch : private juce::ComboBox::Listener,
                                     private juce::Button::Listener,
                                     private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureWatch (KeldTarnEditor& e) : editor (e)
    {
        watch (editor.content);
        for (auto* box : boxes)
            box->addListener (this);
        for (auto* button : buttons)
            button->addListener (this);
        for (auto* p : editor.processorRef.getParameters())
            p->addListener (this);
    }

    ~GestureWatch() override
    {
        for (auto* p : editor.processorRef.getParameters())
            p->removeListener (this);
        for (auto* box : boxes)
            box->removeListener (this);
        for (auto* button : buttons)
            button->removeListener (this);
    }

private:
    /** Every bound control inside `c`: knobs leave the wheel to the editor; combo boxes and
        switches are collected to be heard (added after their attachments, so heard first). */
    void watch (juce::Component& c)
    {
        const int target = targetOf (c);
        if (target >= 0 && target < KeldTarnProcessor::numParams)
        {
            if (auto* knob = dynamic_cast<juce::Slider*> (&c))
                knob->setScrollWheelEnabled (false);
            else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
                boxes.push_back (box);
            else if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && button->getClickingTogglesState())
                buttons.push_back (button);
        }
        for (auto* child : c.getChildren())
            watch (*child);
    }

    void comboBoxChanged (juce::ComboBox* box) override { editor.controlChanged (*box); }
    void buttonClicked (juce::Button* button) override { editor.controlChanged (*button); }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting && juce::MessageManager::existsAndIsCurrentThread())
            editor.parameterGestureBegins();
    }

    KeldTarnEditor& editor;
    std::vector<juce::ComboBox*> boxes;
    std::vector<juce::Button*> buttons;
};

void KeldTarnEditor::GestureWatchDeleter::operator() (GestureWatch* watch) const
{
    delete watch;
}

void KeldTarnEditor::watchGestures()
{
    gestureWatch.reset (new GestureWatch (*this));
}

//==================================================================================================
KeldTarnEditor::PressRoute KeldTarnEditor::routePress (const juce::MouseEvent& e) const
{
    if (! keld::tarn::ui::isPopupClick (e))
        return {};

    // The first component with a MIDI learn target, from the one clicked outwards.
    for (auto* c = e.eventComponent; c != nullptr && c != getParentComponent(); c = c->getParentComponent())
    {
        if (c->getProperties().contains ("midiTarget"))
        {
            if (const int target = targetOf (*c); target >= 0)
                return { PressRoute::learnMenu, target };
            break;
        }
    }

    // On the tower view's own surface: a card or the town strip keeps its own menu; elsewhere the
    // module under the press opens its menu.
    if (e.eventComponent != &content)
        return {};
    const juce::Point<int> at ((int) std::lround (e.position.x), (int) std::lround (e.position.y));
    for (const auto& row : rows)
        if (row.loomArea.contains (at))
            return { PressRoute::ownMenu };
    if (townStrip.contains (at))
        return { PressRoute::ownMenu };

    const auto zones = moduleZones();
    for (size_t z = 0; z < zones.size(); ++z)
        if (zones[z].rect.contains (at))
            return { PressRoute::moduleMenu, -1, (int) z };
    return {};
}

void KeldTarnEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto route = routePress (e);
    switch (route.kind)
    {
        case PressRoute::learnMenu:
            showLearnMenu (route.target, *e.eventComponent);
            return;
        case PressRoute::moduleMenu:
            showModuleMenu (moduleZones()[(size_t) route.zone]);
            return;
        case PressRoute::ownMenu:
            break;
        case PressRoute::plain:
            openPressAt (e.eventTime);
            break;
    }

    // After the gesture began, so that a step the content names itself (a card drawn on) is not
    // cut off by it.
    if (e.eventComponent == &content)
        contentClicked (e);
}

void KeldTarnEditor::mouseUp (const juce::MouseEvent&)
{
    nameGesture();
    lateNaming.fire = [this, serial = gestureSerial]
    {
        if (gestureSerial == serial)
            nameGesture();
    };
    lateNaming.startTimer (namingDelayMs);
}

void KeldTarnEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A turn a child passed up to the editor, or one on the editor's own surface, moves nothing.
    if (e.eventComponent == this)
        return;
    auto* knob = dynamic_cast<juce::Slider*> (e.eventComponent);
    if (knob == nullptr || knob->isScrollWheelEnabled() || ! knob->isEnabled() || e.mods.isAnyMouseButtonDown())
        return;
    auto* parameter = parameterOf (targetOf (*knob));
    const double next = wheelValue (*knob, wheel);
    if (parameter == nullptr || next == knob->getValue())
        return;

    if (! wheelContinues (*knob))
    {
        openGesture();
        wheelBurst = { knob, gestureSerial, {}, 0 };
    }

    parameter->beginChangeGesture();
    knob->setValue (next, juce::sendNotificationSync);
    parameter->endChangeGesture();
    processorRef.apvts.copyState();

    auto& undo = processorRef.undoManager;
    wheelBurst.last = juce::Time::getMillisecondCounter();
    if (undo.getNumActionsInCurrentTransaction() > 0)
    {
        wheelBurst.name = keld::tarn::ui::HistoryPanel::name (gestureLabel());
        undo.setCurrentTransactionName (wheelBurst.name);
    }
}

//==================================================================================================
void KeldTarnEditor::nameGesture()
{
    processorRef.apvts.copyState(); // the tree records late: make it record now

    auto& undo = processorRef.undoManager;
    if (undo.getNumActionsInCurrentTransaction() == 0 || undo.getCurrentTransactionName().isNotEmpty())
        return;
    undo.setCurrentTransactionName (keld::tarn::ui::HistoryPanel::name (gestureLabel()));
}

juce::String KeldTarnEditor::gestureLabel() const
{
    auto label = labelFor (processorRef.towerParams, gestureTower, {},
                           [] (int row) { return keld::tarn::getParamSpec (row).name; });
    if (label.isEmpty())
        label = labelFor (processorRef.harpParams, gestureHarp, "HARP ",
                          [] (int row) { return keld::rowandel::getParamSpec (row).name; });
    return label.isEmpty() ? juce::String ("CHANGE") : label;
}

void KeldTarnEditor::openGesture (bool recordFirst)
{
    if (recordFirst)
        processorRef.apvts.copyState(); // what the tree still holds belongs to the step before
    gestureTower = keld::tarn::ui::plainValues (processorRef.towerParams);
    gestureHarp = keld::tarn::ui::plainValues (processorRef.harpParams);
    ++gestureSerial;
    processorRef.undoManager.beginNewTransaction();
}

void KeldTarnEditor::openPressAt (juce::Time pressTime)
{
    // Once a press: the editor hears a press on its own surface twice (as itself and as its own
    // listener), and a control may have opened the press's gesture already.
    if (pressTime == openedPress)
        return;
    openedPress = pressTime;
    openGesture();
}

void KeldTarnEditor::controlChanged (juce::Component& control)
{
    auto* parameter = parameterOf (targetOf (control));
    if (parameter == nullptr || ! leads (control, *parameter))
        return;

    openGesture();
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<KeldTarnEditor> (this), serial = gestureSerial]
    {
        if (safe != nullptr && safe->gestureSerial == serial)
            safe->nameGesture();
    });
}

void KeldTarnEditor::parameterGestureBegins()
{
    // Only a press inside the window whose gesture is not open yet: a control wrote in its own
    // press handler, before the editor heard of the press. The step opens before the value
    // moves. Nothing is recorded first: this runs under the parameter's listener lock, which a
    // controller's write on the audio thread also takes.
    auto* source = juce::Desktop::getInstance().getDraggingMouseSource (0);
    if (source == nullptr || source->getLastMouseDownTime() == openedPress)
        return;
    auto* under = source->getComponentUnderMouse();
    if (under == nullptr || (under != this && ! isParentOf (under)))
        return;

    openedPress = source->getLastMouseDownTime();
    openGesture (false);
}

bool KeldTarnEditor::wheelContinues (const juce::Component& control) const
{
    const auto& undo = processorRef.undoManager;
    return wheelBurst.control == &control && wheelBurst.serial == gestureSerial
           && undo.getNumActionsInCurrentTransaction() > 0 && undo.getCurrentTransactionName() == wheelBurst.name
           && juce::Time::getMillisecondCounter() - wheelBurst.last <= wheelPauseMs;
}

juce::RangedAudioParameter* KeldTarnEditor::parameterOf (int target) const
{
    if (target >= 0 && target < KeldTarnProcessor::numTowerParams)
        return processorRef.towerParams[(size_t) target];
    if (target >= KeldTarnProcessor::numTowerParams && target < KeldTarnProcessor::numParams)
        return processorRef.harpParams[(size_t) (target - KeldTarnProcessor::numTowerParams)];
    return nullptr;
}
