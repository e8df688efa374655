/*
 * Checks the text that editor value labels show and read back. The checks are tables of cases:
 * each row pairs a formatter, or a typed string, with the exact result expected. The input is
 * streamed into the failure message, so a failing row names itself. A last test checks that NaN
 * from parsing reaches the caller unchanged.
 */
#include "editor/ValueLabelText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST (ValueLabelText, FormatsEachKindOfValue)
{
    // A plain function pointer, so one table can mix all three formatters.
    struct Case
    {
        juce::String (*format) (double);
        double value;
        const char* expected;
    };
    // The rows set the rules. Percent always shows two decimals. Frequency turns to kHz with one
    // decimal from 1000 Hz up, so 2500 gives "2.5 kHz", and below that the fraction is dropped.
    // Decibels show one decimal.
    const Case cases[] = {
        { ValueLabelText::percent, 37.5, "37.50 %" },
        { ValueLabelText::percent, 100.0, "100.00 %" },
        { ValueLabelText::percent, 0.0, "0.00 %" },
        { ValueLabelText::percent, 5.0, "5.00 %" },
        { ValueLabelText::percent, 12.345678, "12.35 %" },
        { ValueLabelText::percent, 0.004, "0.00 %" },  // rounds to nothing
        { ValueLabelText::percent, -0.004, "0.00 %" }, // never "-0.00 %"
        { ValueLabelText::percent, 0.1, "0.10 %" },
        { ValueLabelText::frequency, 18000.0, "18.0 kHz" },
        { ValueLabelText::frequency, 1000.0, "1.0 kHz" },
        { ValueLabelText::frequency, 2500.0, "2.5 kHz" },
        { ValueLabelText::frequency, 2000.0, "2.0 kHz" },
        { ValueLabelText::frequency, 999.0, "999 Hz" },
        { ValueLabelText::frequency, 999.9, "999 Hz" }, // truncated, not rounded up to 1 kHz
        { ValueLabelText::frequency, 100.0, "100 Hz" },
        { ValueLabelText::decibels, -24.0, "-24.0 dB" },
        { ValueLabelText::decibels, 3.5, "3.5 dB" },
        { ValueLabelText::decibels, 0.0, "0.0 dB" },
        { ValueLabelText::decibels, 24.0, "24.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << c.value;
}

TEST (ValueLabelText, ReadsTypedTextWithOrWithoutUnits)
{
    struct Case
    {
        const char* typed;
        double expected;
    };
    // Only the text "kHz" scales by 1000, wherever it stands. Text that does not begin with a
    // number reads as 0.
    const Case cases[] = {
        { "2 kHz", 2000.0 },
        { "2kHz", 2000.0 },
        { "2000", 2000.0 },
        { "2000 Hz", 2000.0 },
        { "2.5 kHz", 2500.0 },
        { "1.5k", 1.5 }, // no "kHz": not multiplied
        { "150", 150.0 },
        { "-30 dB", -30.0 },
        { "37.50 %", 37.5 },
        { "  12  ", 12.0 },
        { "1e3", 1000.0 },
        { "7 dB kHz", 7000.0 }, // any "kHz" multiplies
        { "abc", 0.0 },
        { "", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (ValueLabelText::parseTyped (c.typed), c.expected) << c.typed;
}

// NaN is not turned into 0 like other unreadable text, even with a unit after it.
TEST (ValueLabelText, PassesNotANumberOnForTheCallerToRefuse)
{
    EXPECT_TRUE (std::isnan (ValueLabelText::parseTyped ("nan")));
    EXPECT_TRUE (std::isnan (ValueLabelText::parseTyped ("nan kHz")));
}
} // namespace
