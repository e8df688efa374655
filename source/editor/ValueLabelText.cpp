/*
 * Formats the editor's value labels for percent, frequency and gain, and parses typed text back
 * into a number.
 */
#include "ValueLabelText.h"

namespace ValueLabelText
{
juce::String percent (double value)
{
    // Percent parameters are single precision; format the value they actually hold.
    const auto narrowed = (float) value;
    const auto scaled = 100.0f * narrowed;

    // Any value whose scaled percentage lies strictly inside ±0.5 shows as zero. For example,
    // 0.004 scales to 0.4 and gives "0.00 %".
    if (scaled > -0.5f && scaled < 0.5f)
        return "0.00 %";

    return juce::String ((double) narrowed, 2) + " %";
}

juce::String frequency (double hertz)
{
    if (hertz >= 1000.0)
        return juce::String (hertz / 1000.0, 1) + " kHz";

    // The cast truncates toward zero, so 999.9 shows as "999 Hz".
    return juce::String ((int) hertz) + " Hz";
}

juce::String decibels (double gain)
{
    return juce::String (gain, 1) + " dB";
}

double parseTyped (const juce::String& text)
{
    const auto number = text.replace (" %", "")
                            .replace (" kHz", "")
                            .replace (" Hz", "")
                            .replace (" dB", "")
                            .trim();
    auto value = number.getDoubleValue();

    // The check runs on the original text, so "2.5 kHz" becomes 2.5 × 1000 = 2500.
    if (text.contains ("kHz"))
        value *= 1000.0;

    return value;
}
} // namespace ValueLabelText
