/*
 * Checks that HistoryPanel::name keeps the label as given, adds one 0x1f separator, then writes
 * the current time in milliseconds as plain digits. Each label is tried, including an empty one
 * and one holding "|".
 */
#include "look/HistoryPanel.h"

#include <gtest/gtest.h>

using keld::tarn::ui::HistoryPanel;

TEST (HistoryName, LabelThenUnitSeparatorThenMillisecondsNow)
{
    const juce::String labels[] = { "PRESET  INIT", "", "CLIP  A | B", "RANDOM  BELLS ROPE" };
    for (const auto& label : labels)
    {
        // Reading the clock on both sides of the call bounds the stamp without controlling time.
        const auto before = juce::Time::currentTimeMillis();
        const auto stamped = HistoryPanel::name (label);
        const auto after = juce::Time::currentTimeMillis();

        const int sep = stamped.indexOfChar (0x1f);
        // The separator sits at the label's length only when the label text comes first,
        // unchanged.
        ASSERT_EQ (sep, label.length()) << stamped;
        EXPECT_EQ (stamped.substring (0, sep), label);
        EXPECT_EQ (stamped.indexOfChar (sep + 1, 0x1f), -1) << "one separator only";

        const auto digits = stamped.substring (sep + 1);
        ASSERT_TRUE (digits.isNotEmpty());
        EXPECT_TRUE (digits.containsOnly ("0123456789")) << digits;
        const auto millis = digits.getLargeIntValue();
        EXPECT_GE (millis, before);
        EXPECT_LE (millis, after);
        // Milliseconds, not seconds: well past the year 2001 in milliseconds.
        EXPECT_GT (millis, (juce::int64) 1000000000000);
    }
}
