// A test that asked CTest for a "displays" slot (tests/CMakeLists.txt) runs on the virtual display
// it was given: CTest names the slot in CTEST_RESOURCE_GROUP_0_DISPLAYS as "id:display_<n>,slots:1",
// and DISPLAY becomes ":<n>" before the framework opens it. Without that variable (a program run by
// hand, CTest run without the display list) DISPLAY stays as it was.
//
// Then, whatever the display, the window manager's atoms are made on it, so that a test program
// runs on a bare X server too (`xvfb-run`, or Xvfb with no window manager): see
// WindowManagerAtoms.h. The connection that made them stays open for the whole program.
#include "../../app/WindowManagerAtoms.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
struct TestDisplay
{
    TestDisplay()
    {
        useTheGivenDisplay();
        atoms.emplace();
    }

    static void useTheGivenDisplay()
    {
        const char* given = std::getenv ("CTEST_RESOURCE_GROUP_0_DISPLAYS");
        if (given == nullptr)
            return;
        const std::string slot (given);
        const std::string prefix = "id:display_";
        if (slot.rfind (prefix, 0) != 0)
            return;
        const auto number = slot.substr (prefix.size(), slot.find (',') - prefix.size());
        if (! number.empty() && number.find_first_not_of ("0123456789") == std::string::npos)
            setenv ("DISPLAY", (":" + number).c_str(), 1);
    }

    std::optional<keld::standalone::WindowManagerAtoms> atoms;
};

const TestDisplay testDisplay;
} // namespace
