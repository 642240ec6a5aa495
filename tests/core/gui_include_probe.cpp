// Built only by the test core_engine_gui_include_fails: an engine source that reaches for the GUI
// must not compile.
#include "core/Numbers.h"

#include <juce_gui_basics/juce_gui_basics.h>
