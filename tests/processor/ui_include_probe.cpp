// Built only by the test processor_ui_include_fails: a processor source that reaches for the
// window's headers must not compile.
#include "processor/PluginProcessor.h"

#include "look/HistoryPanel.h"
