// Every tooltip the window can show is drawn whole inside the box its tooltip window is given, at
// every one of the seven window sizes and in both skins. The tooltips are gathered from the built
// window itself: every control's, for each INSTRUMENT, with the RANDOM dock and the RESET panel
// open before and after their action (their message line's tooltip, once it cannot show all of
// its text, and ORIGINAL's and BACK TO RANDOM's), the HISTORY panel open, and every lane label and
// step of the harp's lanes, before and after a roll of every part.
#include "editor/DockTest.h"
#include "ui/TooltipFit.h"

#include "harp_ui/HarpPage.h"
#include "harp_ui/LanesView.h"
#include "tower/Params.h"

#include <map>

namespace
{
using namespace keld::test;
namespace tarn = keld::tarn;

/** Every tooltip text found, with a point of the editor where the mouse would be to show it. */
using Tips = std::map<juce::String, juce::Point<int>>;

class WindowTooltips : public DockTest
{
protected:
    /** The tooltips of `c` and everything inside it. The lanes' depend on where the mouse is:
        they are read at every point of the view 5 px apart (a lane's cells are larger); a dock's
        message line's, in the middle of the box its rows are drawn in. */
    void gather (juce::Component& c, Tips& tips)
    {
        const auto add = [&] (const juce::String& text, juce::Point<int> local) {
            if (text.isNotEmpty())
                tips.emplace (text, e.getLocalPoint (&c, local));
        };

        if (auto* lanes = dynamic_cast<keld::rowandel::ui::LanesView*> (&c))
        {
            juce::String last;
            for (int y = 0; y < c.getHeight(); y += 5)
                for (int x = 0; x < c.getWidth(); x += 5)
                    if (auto text = lanes->tooltipAt ({ x, y }); text != last)
                    {
                        add (text, { x, y });
                        last = text;
                    }
        }
        else if (auto* dock = dynamic_cast<tarn::ui::RandomDock*> (&c))
        {
            const auto line = dock->bottomLine().box.getCentre();
            add (dock->tipAt (line), line);
        }
        else if (auto* client = dynamic_cast<juce::TooltipClient*> (&c))
        {
            add (client->getTooltip(), c.getLocalBounds().getCentre());
        }

        for (auto* child : c.getChildren())
            gather (*child, tips);
    }

    /** Ticks every part of `dock` and carries out its action (ROLL or RESET). */
    static void everyPartActed (tarn::ui::RandomDock& dock)
    {
        juce::StringArray all;
        for (const auto& chip : dock.chips)
            all.add (chip->name);
        dock.pick (all);
        dock.roll();
    }

    /** The window in each of its states that show tooltips of their own. */
    Tips gatherAll()
    {
        Tips tips;
        for (int instrument : { tarn::instrumentTower, tarn::instrumentHarp, tarn::instrumentTowerIntoHarp })
        {
            setInstrument (instrument);
            e.timerCallback();
            gather (e, tips);

            e.toggleRandomDock();
            everyPartActed (*e.randomDock);
            gather (e, tips);
            e.switchOriginal(); // ORIGINAL becomes BACK TO RANDOM
            gather (e, tips);
            e.toggleRandomDock();

            e.toggleResetPanel();
            everyPartActed (*e.resetPanel);
            gather (e, tips);
            e.toggleResetPanel();
        }
        e.toggleHistory();
        gather (e, tips);
        e.toggleHistory();
        return tips;
    }
};

TEST_F (WindowTooltips, EveryTooltipOfTheWindowFitsItsBoxAtEverySizeInBothSkins)
{
    farFromDefaults();
    const auto messageTip = [] (const Tips& tips) {
        for (const auto& [text, at] : tips)
            if (text.startsWith ("RANDOM  MODE NOTE OCTAVE VELOCITY GATE RATCHET CHANCE ORNAMENT TIME ARC HANDS CANON"))
                return true;
        return false;
    };

    for (auto skin : { tarn::Skin::space, tarn::Skin::keld })
        for (float scale : KeldTarnEditor::viewScales)
        {
            SCOPED_TRACE (juce::String (skin == tarn::Skin::space ? "SPACE " : "KELD ") + juce::String (scale));
            e.applySkin (skin);
            const auto size = tarn::settings::windowSize (scale);
            e.setSize (size.x, size.y);

            const auto tips = gatherAll();
            ASSERT_GT (tips.size(), 300u) << "the lanes' steps alone have 224";
            ASSERT_TRUE (messageTip (tips)) << "the harp's roll of every part, too long for the dock's line";

            auto* window = e.tooltipWindow.getParentComponent();
            ASSERT_EQ (window, &e);
            for (const auto& [text, at] : tips)
            {
                const auto fit = ui::tooltipFit (e.tooltipWindow.getLookAndFeel(), text, at, window->getLocalBounds());
                EXPECT_TRUE (window->getLocalBounds().contains (fit.box)) << text;
                EXPECT_EQ (fit.inkOutside, 0) << text;
            }
        }
}
} // namespace
