#include "ParameterText.h"

#include <cmath>
#include <limits>

namespace ParameterText
{
namespace
{
// Ten times the value truncated toward zero, kept in floating point: a host may ask
// about any float, NaN included, and no integer holds all of them.
float tenthsTruncated (float value)
{
    return std::trunc (value * 10.0f);
}
} // namespace

juce::String percentToText (float value, int)
{
    return juce::exactlyEqual (tenthsTruncated (value), 0.0f) ? juce::String ("0") : juce::String (value, 1);
}

juce::String bitToText (float value, int)
{
    return juce::exactlyEqual (tenthsTruncated (value), 1000.0f) ? juce::String ("100") : juce::String (value, 1);
}

juce::String filterToText (float value, int)
{
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, 1) + "k";

    if (value > static_cast<float> (std::numeric_limits<int>::min()))
        return juce::String (static_cast<int> (value));

    return juce::String (std::trunc (value), 0);
}

juce::String decibelsToText (float value, int)
{
    return juce::String (value, 1);
}

float textToNumber (const juce::String& text)
{
    auto characters = text.getCharPointer();
    const auto number = juce::CharacterFunctions::readDoubleValue (characters);

    // Not a number has no nearer end of a range to land on: it reads as 0. Infinities
    // ("inf", "1e999") and numbers beyond single precision stay infinite, so that the
    // parameter clamps them to the end of its range like any other large number.
    if (std::isnan (number))
        return 0.0f;

    if (std::abs (number) > std::numeric_limits<float>::max())
        return std::copysign (std::numeric_limits<float>::infinity(), static_cast<float> (number));

    return static_cast<float> (number);
}

float textToFilter (const juce::String& text)
{
    if (text.containsChar ('k'))
        return textToNumber (text.dropLastCharacters (1)) * 1000.0f;

    return textToNumber (text);
}
} // namespace ParameterText
