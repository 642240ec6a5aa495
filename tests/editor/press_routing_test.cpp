// Where a press goes: a popup-menu click on a control opens its MIDI LEARN menu, one on the tower
// view's own surface inside a module opens the module's menu, one on a loom card or the town strip
// is left to their own menus, and everything else is a plain press that opens a gesture.
#include "editor/EditorWindow.h"

#include "tower/Params.h"

namespace
{
using namespace keld::test;
using Route = KeldTarnEditor::PressRoute;

// target and zone default to -1, so each case lists only the fields its route sets.
struct Expected
{
    Route::Kind kind;
    int target = -1;
    int zone = -1;
};

void expectRoute (const Route& route, const Expected& e)
{
    EXPECT_EQ (route.kind, e.kind);
    EXPECT_EQ (route.target, e.target);
    EXPECT_EQ (route.zone, e.zone);
}

class PressRouting : public EditorTest
{
protected:
    // The press goes straight to routePress as a mouse event on c at the local point `at`, with no
    // window and no click delivered.
    Route route (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
    {
        return rig.editor->routePress (ui::mouseEvent (c, at, mods, at));
    }
};

TEST_F (PressRouting, APopupClickOnAControlGoesToItsLearnMenu)
{
    auto& e = open();
    // A parent with midiTarget -1 and a child inside it, to show that a negative target makes the
    // press plain for both.
    juce::Component marked, inside; // a component whose target is negative, and one inside it
    marked.getProperties().set ("midiTarget", -1);
    marked.addAndMakeVisible (inside);
    e.content.addAndMakeVisible (marked);
    marked.setBounds (640, 200, 20, 20);
    inside.setBounds (0, 0, 10, 10);

    struct Case { const char* what; juce::Component* c; juce::ModifierKeys mods; Expected expected; };
    // Right-click and ctrl-left both count as a popup click; a plain left click never opens a
    // learn menu.
    for (const auto& c : std::vector<Case> {
             { "right-click on a knob", &e.colourKnob, ui::rightButton(), { Route::learnMenu, 3 } },
             { "ctrl-click on a knob", &e.colourKnob, ui::ctrlLeft(), { Route::learnMenu, 3 } },
             { "left click on a knob", &e.colourKnob, ui::leftButton(), { Route::plain } },
             { "right-click on a combo box's text", e.rows[1].methodBox.getChildComponent (0), ui::rightButton(),
               { Route::learnMenu, keld::tarn::ringerRow (1, keld::tarn::fieldMethod) } },
             { "right-click on RANDOM", &e.randomKey, ui::rightButton(), { Route::learnMenu, 100000 } },
             { "right-click on an instrument key", &e.instrumentButtons[2], ui::rightButton(),
               { Route::learnMenu, keld::tarn::rowInstrument } },
             { "right-click on TAKE, which has no target", &e.takeButton, ui::rightButton(), { Route::plain } },
             { "right-click on a negative target", &marked, ui::rightButton(), { Route::plain } },
             { "right-click inside a negative target", &inside, ui::rightButton(), { Route::plain } },
             { "right-click on the tower panel", &e.towerPanel, ui::rightButton(), { Route::plain } },
         })
    {
        SCOPED_TRACE (c.what);
        ASSERT_NE (c.c, nullptr);
        // Each case presses at (5, 5) in the component's own coordinates.
        expectRoute (route (*c.c, { 5, 5 }, c.mods), c.expected);
    }
}

TEST_F (PressRouting, APopupClickOnTheTowerViewsSurfaceGoesToTheModuleOrTheCardsOwnMenu)
{
    auto& e = open();
    const auto loomB = e.rows[1].loomArea.getCentre().toFloat();
    const auto strip = e.townStrip.getCentre().toFloat();

    struct Case { juce::Point<float> at; juce::ModifierKeys mods; Expected expected; };
    // Edges from the zones: BELLS spans x 608 to 975 and y 64 to 231, so 607 and 976 are outside;
    // y 236 falls in the gap before ROPE starts at 240; y 625 is below TOWN, which ends at 623.
    for (const auto& c : std::vector<Case> {
             { { 700, 220 }, ui::rightButton(), { Route::moduleMenu, -1, 0 } },
             { { 700, 220 }, ui::ctrlLeft(), { Route::moduleMenu, -1, 0 } },
             { { 700, 220 }, ui::leftButton(), { Route::plain } },
             { { 608, 64 }, ui::rightButton(), { Route::moduleMenu, -1, 0 } },   // BELLS' top left
             { { 975, 231 }, ui::rightButton(), { Route::moduleMenu, -1, 0 } },  // its last point
             { { 607, 64 }, ui::rightButton(), { Route::plain } },
             { { 976, 100 }, ui::rightButton(), { Route::plain } },
             { { 700, 236 }, ui::rightButton(), { Route::plain } },               // between BELLS and ROPE
             { { 700, 300 }, ui::rightButton(), { Route::moduleMenu, -1, 1 } },
             { { 30, 380 }, ui::rightButton(), { Route::moduleMenu, -1, 2 } },
             { { 30, 600 }, ui::rightButton(), { Route::moduleMenu, -1, 3 } },
             { { 30, 625 }, ui::rightButton(), { Route::plain } },                // below TOWN
             { { 700.4f, 219.6f }, ui::rightButton(), { Route::moduleMenu, -1, 0 } },
             { { 607.4f, 300 }, ui::rightButton(), { Route::plain } },            // rounds to 607: outside
             { { 607.6f, 300 }, ui::rightButton(), { Route::moduleMenu, -1, 1 } }, // rounds to 608
             { loomB, ui::rightButton(), { Route::ownMenu } },
             { loomB, ui::leftButton(), { Route::plain } },
             { strip, ui::rightButton(), { Route::ownMenu } },
             { { 600, 40 }, ui::rightButton(), { Route::plain } },                // the header
         })
    {
        SCOPED_TRACE (testing::Message() << c.at.x << ", " << c.at.y);
        expectRoute (route (e.content, c.at, c.mods), c.expected);
    }
}

TEST_F (PressRouting, TheZonesAreTheFourModulesInTheirOrder)
{
    auto& e = open();
    struct Zone { const char* name; juce::Rectangle<int> rect; };
    const Zone expected[] = { { "BELLS", { 608, 64, 368, 168 } }, { "ROPE", { 608, 240, 368, 124 } },
                              { "RINGERS", { 24, 372, 952, 188 } }, { "TOWN", { 24, 568, 952, 56 } } };
    // Four zones come back in the order BELLS, ROPE, RINGERS, TOWN, each with its rectangle in
    // content coordinates and no params.
    const auto zones = e.moduleZones();
    ASSERT_EQ (zones.size(), 4u);
    for (size_t z = 0; z < zones.size(); ++z)
    {
        EXPECT_EQ (zones[z].name, juce::String (expected[z].name));
        EXPECT_EQ (zones[z].rect, expected[z].rect);
        EXPECT_TRUE (zones[z].params.empty());
    }
}

//==================================================================================================
// Through a real window: which presses open a menu, and which open a gesture.

class PressRoutingOnScreen : public EditorWindowTest
{
};

TEST_F (PressRoutingOnScreen, OnlyTheRightPressesOpenAModuleMenuOrAGesture)
{
    auto& e = editor();

    struct Case
    {
        const char* what;
        juce::Component* target;
        juce::Point<float> at;
        juce::ModifierKeys mods;
        bool menu;     // a menu window opens
        bool gesture;  // a gesture begins
    };
    for (const auto& c : std::vector<Case> {
             { "right-click on BELLS' surface", &e.content, { 700, 220 }, ui::rightButton(), true, false },
             { "ctrl-click on ROPE's surface", &e.content, { 700, 340 }, ui::ctrlLeft(), true, false },
             { "right-click on TOWN's surface", &e.content, { 40, 620 }, ui::rightButton(), true, false },
             { "right-click on a knob (its learn menu)", &e.colourKnob, { 20, 20 }, ui::rightButton(), true, false },
             // Their own menus (TowerClicks.cpp), not the module's as well.
             { "right-click on a loom card", &e.content, e.rows[0].loomArea.getCentre().toFloat(), ui::rightButton(), true, false },
             { "right-click on the town strip", &e.content, e.townStrip.getCentre().toFloat(), ui::rightButton(), true, false },
             { "right-click on the header's surface", &e.content, { 30, 56 }, ui::rightButton(), false, true },
             { "left click on BELLS' surface", &e.content, { 700, 220 }, ui::leftButton(), false, true },
         })
    {
        SCOPED_TRACE (c.what);
        // Checks that the point really hits the target: for the content, no child may cover it;
        // for any other case, the target itself must be what is found there.
        ASSERT_EQ (e.content.getComponentAt (c.target->getBounds().getPosition() + c.at.roundToInt()),
                   c.target == &e.content ? &e.content : c.target);
        // The colour value and the gesture serial are captured first; no case may change the
        // value, and the serial changes only when a gesture begins.
        const float colour = raw (keld::tarn::rowColour);
        const int serial = e.gestureSerial;
        screen->click (*c.target, c.at, c.mods);
        EXPECT_EQ (openMenu() != nullptr, c.menu);
        EXPECT_EQ (e.gestureSerial != serial, c.gesture);
        EXPECT_EQ (raw (keld::tarn::rowColour), colour);
        // Closes any open menu and lets the message loop run, so each case starts with no menu on
        // screen.
        juce::PopupMenu::dismissAllActiveMenus();
        run (50);
    }
}
} // namespace
