// Where the application's window goes: on the screen it is on, its title bar and header always on
// that screen's work area. First the placement itself, case by case, and how far a drag of the
// window's corner or edges may reach; then the real application on screens of its own from
// 1280 x 720 to 1920 x 1080, with a stored size larger than each, starting again from every kind of
// stored position, and with the editor's corner dragged past the screen's edges by the pointer.
#include "AppProcess.h"

#include "editor/EditorSettings.h"
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

#include <regex>

#include "XServer.h"

namespace juce
{
// Rectangles and points in a failure's message as their coordinates.
template <typename T>
void PrintTo (const Rectangle<T>& r, std::ostream* os) { *os << r.toString(); }
template <typename T>
void PrintTo (const Point<T>& p, std::ostream* os) { *os << p.toString(); }
} // namespace juce

namespace
{
using namespace std::chrono_literals;
using namespace keld::test;
using keld::standalone::placeInWorkArea;
using keld::standalone::placeOnItsScreen;
using keld::standalone::ScreenAreas;
using keld::standalone::screenOf;
using Box = juce::Rectangle<int>;

//==============================================================================
TEST (WindowPlacement, MovesAsLittleAsItTakesAndKeepsTheTopLeftOfWhatDoesNotFit)
{
    // A 1920 x 1080 screen with a panel of 30 along its top: the work area.
    const Box work (0, 30, 1920, 1050);

    struct Row
    {
        const char* name;
        Box window, placed;
    };

    for (const auto& row : {
             Row { "inside stays", { 456, 203, 1008, 674 }, { 456, 203, 1008, 674 } },
             Row { "touching every edge stays", { 0, 30, 1920, 1050 }, { 0, 30, 1920, 1050 } },
             Row { "past the right comes back to it", { 1500, 100, 1008, 674 }, { 912, 100, 1008, 674 } },
             Row { "past the bottom comes back up", { 456, 700, 1008, 674 }, { 456, 406, 1008, 674 } },
             Row { "above the work area comes down under the panel", { 456, 0, 1008, 674 }, { 456, 30, 1008, 674 } },
             Row { "left of the screen comes back to it", { -300, 200, 1008, 674 }, { 0, 200, 1008, 674 } },
             Row { "175 % grown from the middle: to the top, moved left to fit", { 456, 203, 1758, 1154 },
                   { 162, 30, 1758, 1154 } },
             Row { "taller than the work area: its top at the top", { 100, -500, 1008, 1100 }, { 100, 30, 1008, 1100 } },
             Row { "wider than the work area: its left at the left", { 700, 100, 2000, 600 }, { 0, 100, 2000, 600 } },
             Row { "larger every way: its top-left at the work area's", { 300, -40, 2500, 1500 }, { 0, 30, 2500, 1500 } },
         })
    {
        EXPECT_EQ (placeInWorkArea (row.window, work), row.placed) << row.name;
    }
}

TEST (WindowPlacement, GoesToTheWorkAreaOfTheScreenItIsOn)
{
    // A 1920 x 1080 screen with a panel at its bottom, and a 1280 x 1024 one to its right whose top
    // is 200 higher.
    const std::vector<ScreenAreas> screens { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1040 } },
                                             { { 1920, -200, 1280, 1024 }, { 1920, -200, 1280, 1024 } } };

    struct Row
    {
        const char* name;
        Box window;
        int screen;
        Box placed;
    };

    for (const auto& row : {
             Row { "on the first", { 100, 100, 1008, 674 }, 0, { 100, 100, 1008, 674 } },
             Row { "mostly on the first, reaching into the second", { 1200, 100, 1008, 674 }, 0, { 912, 100, 1008, 674 } },
             Row { "mostly on the second", { 1700, 100, 1008, 674 }, 1, { 1920, 100, 1008, 674 } },
             Row { "grown on the second past its bottom", { 2000, 300, 1008, 674 }, 1, { 2000, 150, 1008, 674 } },
             Row { "175 % on the second, taller and wider than it", { 2100, 0, 1758, 1154 }, 1, { 1920, -200, 1758, 1154 } },
             Row { "on none, nearest the second", { 4000, -1000, 1008, 674 }, 1, { 2192, -200, 1008, 674 } },
             Row { "on none, nearest the first", { -3000, 5000, 1008, 674 }, 0, { 0, 366, 1008, 674 } },
         })
    {
        EXPECT_EQ (screenOf (row.window, screens), row.screen) << row.name;
        EXPECT_EQ (placeOnItsScreen (row.window, screens), row.placed) << row.name;
    }

    EXPECT_EQ (screenOf ({ 10, 10, 100, 100 }, {}), -1);
    EXPECT_EQ (placeOnItsScreen ({ 10, 10, 100, 100 }, {}), Box (10, 10, 100, 100)) << "no screens: left as it is";
}

TEST (WindowPlacement, ADragReachesFromTheEdgesThatStayToTheWorkAreaBeyondTheDraggedOnes)
{
    using keld::standalone::dragReach;
    using Edges = keld::standalone::DraggedEdges;
    const Edges corner { false, false, true, true }, rightEdge { false, false, false, true },
        bottomEdge { false, false, true, false }, topLeft { true, true, false, false }, none {};

    struct Row
    {
        const char* name;
        Box work, window;
        Edges edges;
        bool keepsShape;
        Box reach;
    };

    // 1920 x 1080 whole; 1920 x 1050 under a panel of 30; a small 1024 x 600 screen to the right
    // of another, its top 100 higher.
    const Box full (0, 0, 1920, 1080), panel (0, 30, 1920, 1050), small (1920, -100, 1024, 600);
    for (const auto& row : {
             Row { "the corner: from the top-left to the work area's corner", full, { 412, 86, 708, 482 }, corner, true,
                   { 412, 86, 1508, 994 } },
             Row { "the corner under a panel", panel, { 412, 86, 708, 482 }, corner, true, { 412, 86, 1508, 994 } },
             Row { "the corner on a small screen", small, { 2000, -50, 708, 482 }, corner, true, { 2000, -50, 944, 550 } },
             Row { "the corner of a window touching the work area's corner", small, { 2236, 18, 708, 482 }, corner, true,
                   { 2236, 18, 708, 482 } },
             Row { "the corner of a window hanging past the right", full, { 1500, 100, 708, 482 }, corner, true,
                   { 1500, 100, 420, 980 } },
             Row { "the top-left corner: from the work area's corner to the bottom-right", panel, { 412, 86, 708, 482 },
                   topLeft, true, { 0, 30, 1120, 538 } },
             Row { "the right edge, keeping the shape: the top stays, the bottom may go down", full,
                   { 412, 86, 708, 482 }, rightEdge, true, { 412, 86, 1508, 994 } },
             Row { "the bottom edge, keeping the shape: the left stays, the right may go right", small,
                   { 2000, -50, 708, 482 }, bottomEdge, true, { 2000, -50, 944, 550 } },
             Row { "the top edge, keeping the shape: the bottom and the left stay", panel, { 412, 86, 708, 482 },
                   { true, false, false, false }, true, { 412, 30, 1508, 538 } },
             Row { "the right edge, not keeping the shape: the height stays", full, { 412, 86, 708, 482 }, rightEdge,
                   false, { 412, 86, 1508, 482 } },
             Row { "nothing dragged: the whole work area", panel, { 412, 86, 708, 482 }, none, true, panel },
         })
    {
        EXPECT_EQ (dragReach (row.window, row.work, row.edges, row.keepsShape), row.reach) << row.name;
    }
}

//==============================================================================
fs::path frameSettings (const fs::path& home) { return home / ".config" / "KELD TARN.settings"; }

/** The frame's stored window position, if both coordinates are there. */
std::optional<juce::Point<int>> storedPosition (const fs::path& home)
{
    const auto text = readFile (frameSettings (home));
    std::smatch x, y;
    if (std::regex_search (text, x, std::regex ("name=\"windowX\" val=\"(-?[0-9]+)\""))
        && std::regex_search (text, y, std::regex ("name=\"windowY\" val=\"(-?[0-9]+)\"")))
        return juce::Point<int> (std::stoi (x[1]), std::stoi (y[1]));
    return std::nullopt;
}

/** Stores `position` as the window's in the frame's settings, or removes the stored one. */
void storePosition (const fs::path& home, std::optional<juce::Point<int>> position)
{
    auto text = std::regex_replace (readFile (frameSettings (home)),
                                    std::regex ("[ ]*<VALUE name=\"window[XY]\" val=\"-?[0-9]+\"/>\r?\n"), "");
    if (position)
        text.insert (text.find ("</PROPERTIES>"), "  <VALUE name=\"windowX\" val=\"" + std::to_string (position->x)
                                                     + "\"/>\n  <VALUE name=\"windowY\" val=\""
                                                     + std::to_string (position->y) + "\"/>\n");
    std::ofstream (frameSettings (home)) << text;
}

/** The header's controls, as the application's test hook names them. */
const char* const headerControls[] = { "prev", "next", "preset", "save", "midi", "skin", "random",
                                       "undo", "redo", "history", "reset", "tempo" };

/** The application on the test's own screen, with its test hook: its window as X has it, and the
    editor and its controls as the hook lists them (screen rectangles). */
class WindowedApp
{
public:
    WindowedApp (const fs::path& homeToUse, const BareServer& server, const XLook& lookToUse, Box screenArea)
        : home (homeToUse), look (lookToUse), screen (screenArea), display (server.display()), hook (home / "hook"),
          app (home, display, { "KELD_TARN_TEST_HOOK=" + hook.string() })
    {
        fs::create_directories (hook);
        fs::remove (hook / "controls");
    }

    /** Waits for the window and for the hook to list the skin key. */
    bool cameUp()
    {
        for (int i = 0; i < 300 && app.running(); ++i)
        {
            if (look.findTopLevel ("KELD TARN") != 0 && control ("skin"))
                return true;
            app.endsWithin (100ms);
        }
        return false;
    }

    /** The window with its title bar, where it stands. */
    Box windowBounds() const
    {
        const auto g = look.geometry (look.findTopLevel ("KELD TARN"));
        return g ? Box (g->x, g->y, g->width, g->height) : Box();
    }

    /** The editor's area (`name` "editor") or a control's, as the hook last listed it. */
    std::optional<Box> control (const std::string& name) const
    {
        std::istringstream lines (readFile (hook / "controls"));
        for (std::string line; std::getline (lines, line);)
        {
            std::vector<std::string> fields;
            std::istringstream cells (line);
            for (std::string cell; std::getline (cells, cell, '\t');)
                fields.push_back (cell);

            // "editor", then its rectangle; a control's name, its kind, then its rectangle.
            const size_t at = name == "editor" ? 1 : 2;
            if (fields.size() <= at || fields[0] != name)
                continue;
            std::istringstream numbers (fields[at]);
            int x = 0, y = 0, w = 0, h = 0;
            if (numbers >> x >> y >> w >> h)
                return Box (x, y, w, h);
        }
        return std::nullopt;
    }

    /** What is wrong with where the window stands: the whole window, title bar to the resize
        corner, the editor and the header's controls must lie on the screen; empty when all is
        well. */
    std::string offScreen() const
    {
        const auto bounds = windowBounds();
        const auto editor = control ("editor").value_or (Box());
        std::string wrong;
        if (! screen.contains (bounds))
            wrong += " the window " + bounds.toString().toStdString() + " leaves the screen;";
        if (editor.isEmpty() || ! screen.contains (editor))
            wrong += " the editor " + editor.toString().toStdString() + " leaves the screen;";
        for (const auto* name : headerControls)
            if (const auto c = control (name); ! c || ! screen.contains (*c))
                wrong += std::string (" the header's ") + name + " " + (c ? c->toString().toStdString() : "(none)")
                         + " is off the screen;";
        return wrong;
    }

    bool quit() { return app.quit (SIGTERM) && app.exitStatus() == 0; }
    std::string errors() const { return app.errors(); }

private:
    fs::path home;
    const XLook& look;
    Box screen;
    std::string display;
    fs::path hook;
    AppProcess app;
};

fs::path editorSettings (const fs::path& home) { return home / "Harbrook" / "KELD TARN.settings"; }

/** The editor's stored "scale", as its settings file holds it. */
std::string storedScale (const fs::path& home)
{
    std::smatch scale;
    const auto text = readFile (editorSettings (home));
    return std::regex_search (text, scale, std::regex ("name=\"scale\" val=\"([^\"]*)\"")) ? scale[1].str() : "";
}

TEST (WindowPlacement, AStoredSizeTooLargeOpensAtTheLargestThatFitsEachScreenAndIsKeptForALargerOne)
{
    const auto home = freshHome();
    fs::create_directories (editorSettings (home).parent_path());
    std::ofstream (editorSettings (home)) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                             "  <VALUE name=\"scale\" val=\"1.75\"/>\n</PROPERTIES>\n";

    // From the smallest screen to the largest, one run each: every one opens at the largest size
    // that fits there, so the 175 % stored was kept through the smaller ones.
    Box widestWindow;
    for (const auto& [width, height] : { std::pair (1280, 720), std::pair (1366, 768), std::pair (1600, 1200),
                                         std::pair (1920, 1080) })
    {
        const Box screen (width, height);
        SCOPED_TRACE (screen.toString());
        BareServer server (std::to_string (width) + "x" + std::to_string (height) + "x24");
        if (server.display().empty())
            GTEST_SKIP() << "needs Xvfb";
        XLook look (server.display());
        ASSERT_TRUE (look.connected()) << server.display();

        storePosition (home, std::nullopt);
        WindowedApp app (home, server, look, screen);
        ASSERT_TRUE (app.cameUp()) << app.errors();
        const auto window = app.windowBounds();
        const auto editor = app.control ("editor").value_or (Box());
        const keld::tarn::settings::WindowRoom room {
            screen, { window.getWidth() - editor.getWidth(), window.getHeight() - editor.getHeight() } };
        EXPECT_EQ (editor.getWidth(), keld::tarn::settings::widestFitting (room));
        EXPECT_EQ (window.getCentre(), screen.getCentre()) << "opens in the middle";
        EXPECT_EQ (app.offScreen(), "");
        widestWindow = window;

        ASSERT_TRUE (app.quit()) << app.errors();
        EXPECT_EQ (storedScale (home), "1.75") << "the size chosen is kept for a larger screen";
    }

    // On the last, 1920 x 1080, from every kind of stored position: the window fits, so all of it
    // comes onto the screen.
    struct Row
    {
        const char* name;
        std::optional<juce::Point<int>> stored;
        juce::Point<int> expected;
    };

    const Box screen (1920, 1080);
    const auto w = widestWindow.getWidth(), h = widestWindow.getHeight();
    for (const auto& row : {
             Row { "nothing stored: in the middle", std::nullopt, { 960 - w / 2, 540 - h / 2 } },
             Row { "stored as 175 % grew from the middle", juce::Point<int> (456, 203), { 1920 - w, 1080 - h } },
             Row { "stored on the left, low", juce::Point<int> (40, 500), { 40, 1080 - h } },
             Row { "stored above the screen", juce::Point<int> (100, -600), { 100, 0 } },
             Row { "stored beyond the right and bottom", juce::Point<int> (5000, 4000), { 1920 - w, 1080 - h } },
         })
    {
        SCOPED_TRACE (row.name);
        BareServer server ("1920x1080x24");
        XLook look (server.display());
        ASSERT_TRUE (look.connected()) << server.display();
        storePosition (home, row.stored);
        WindowedApp app (home, server, look, screen);
        ASSERT_TRUE (app.cameUp()) << app.errors();
        EXPECT_EQ (app.windowBounds(), widestWindow.withPosition (row.expected));
        EXPECT_EQ (app.offScreen(), "");
        ASSERT_TRUE (app.quit()) << app.errors();
        EXPECT_EQ (storedPosition (home), row.expected) << "stored as it stood";
    }

    std::error_code ignored;
    fs::remove_all (home, ignored);
}
/** Drags with the pointer of `display` (xdotool) from `from` to `to`, in steps, as a hand does. */
bool dragPointer (const std::string& display, const fs::path& home, juce::Point<int> from, juce::Point<int> to)
{
    std::vector<std::string> command { "/usr/bin/xdotool", "mousemove", std::to_string (from.x), std::to_string (from.y),
                                       "sleep", "0.2", "mousedown", "1" };
    for (int k = 1; k <= 20; ++k)
    {
        const auto p = from + (to - from) * k / 20;
        command.insert (command.end(), { "sleep", "0.03", "mousemove", std::to_string (p.x), std::to_string (p.y) });
    }
    command.insert (command.end(), { "sleep", "0.2", "mouseup", "1" });

    const auto pid = spawnWith (command, environmentWith ({ "DISPLAY=" }, { "DISPLAY=" + display }), home / "xdotool.txt");
    const auto ended = pid > 0 ? waitFor (pid, 30s) : Exit {};
    return ended.exited && WIFEXITED (ended.status) && WEXITSTATUS (ended.status) == 0;
}

TEST (WindowPlacement, TheEditorsCornerDraggedPastTheScreensEdgesLeavesTheWindowWhereItIs)
{
    if (access ("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "needs xdotool";

    const auto home = freshHome();
    fs::create_directories (editorSettings (home).parent_path());

    struct Target
    {
        const char* name;
        juce::Point<int> (*to) (Box screen, Box editor);
    };

    // The pointer stops at the screen's last pixel; the corner, held a little inside, would go past.
    const Target targets[] = {
        { "past the right edge", [] (Box s, Box e) { return juce::Point<int> (s.getRight() - 1, e.getBottom() + 40); } },
        { "past the bottom edge", [] (Box s, Box e) { return juce::Point<int> (e.getRight() + 40, s.getBottom() - 1); } },
        { "past the screen's corner", [] (Box s, Box) { return s.getBottomRight() - juce::Point<int> (1, 1); } },
    };

    for (const auto& [width, height] : { std::pair (1920, 1080), std::pair (1280, 720) })
    {
        const Box screen (width, height);
        BareServer server (std::to_string (width) + "x" + std::to_string (height) + "x24");
        if (server.display().empty())
            GTEST_SKIP() << "needs Xvfb";
        XLook look (server.display());
        ASSERT_TRUE (look.connected()) << server.display();

        for (const auto& target : targets)
        {
            SCOPED_TRACE (screen.toString() + ", " + target.name);

            // The window at 70 % at (412, 86).
            std::ofstream (editorSettings (home)) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                     "  <VALUE name=\"scale\" val=\"0.7\"/>\n</PROPERTIES>\n";
            if (! fs::exists (frameSettings (home)))
            {
                fs::create_directories (frameSettings (home).parent_path());
                std::ofstream (frameSettings (home)) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n</PROPERTIES>\n";
            }
            storePosition (home, juce::Point<int> (412, 86));
            WindowedApp app (home, server, look, screen);
            ASSERT_TRUE (app.cameUp()) << app.errors();
            const auto before = app.windowBounds();
            const auto editorBefore = app.control ("editor").value_or (Box());
            ASSERT_EQ (before.getPosition(), juce::Point<int> (412, 86));
            ASSERT_EQ (editorBefore.getWidth(), 700);

            const auto grip = editorBefore.getBottomRight() - juce::Point<int> (4, 4);
            ASSERT_TRUE (dragPointer (server.display(), home, grip, target.to (screen, editorBefore)));

            // Until the drag has played out: the window stands where the editor in it does, at the
            // editor's new size, reaches the screen's edge, and stays so for five looks in a row
            // (a busy app may still be taking the pointer's moves after xdotool has sent them).
            const auto settled = [&]
            {
                const auto window = app.windowBounds();
                const auto editor = app.control ("editor").value_or (Box());
                return editor.getWidth() != editorBefore.getWidth()
                    && editor.getPosition() - window.getPosition() == editorBefore.getPosition() - before.getPosition()
                    && window.getWidth() - editor.getWidth() == before.getWidth() - editorBefore.getWidth()
                    && window.getHeight() - editor.getHeight() == before.getHeight() - editorBefore.getHeight()
                    && (window.getRight() == screen.getRight() || window.getBottom() == screen.getBottom());
            };
            Box seen;
            int looksAlike = 0;
            for (int i = 0; i < 150 && looksAlike < 5; ++i)
            {
                std::this_thread::sleep_for (100ms);
                const auto now = app.windowBounds();
                looksAlike = settled() && now == seen ? looksAlike + 1 : 0;
                seen = now;
            }
            ASSERT_EQ (looksAlike, 5) << app.windowBounds().toString() << ", the editor "
                                      << app.control ("editor").value_or (Box()).toString();

            const auto after = app.windowBounds();
            EXPECT_EQ (after.getPosition(), before.getPosition()) << "the window grew to " << after.toString();
            EXPECT_GT (after.getWidth(), before.getWidth());
            EXPECT_EQ (app.offScreen(), "");
            ASSERT_TRUE (app.quit()) << app.errors();
        }
    }

    std::error_code ignored;
    fs::remove_all (home, ignored);
}
} // namespace
