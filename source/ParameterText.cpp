#include "ParameterText.h"

#include <cmath>

namespace ParameterText
{
namespace
{
int tenthsTruncated (float value)
{
    return static_cast<int> (value * 10.0f);
}
} // namespace

juce::String percentToText (float value, int)
{
    return tenthsTruncated (value) == 0 ? juce::String ("0") : juce::String (value, 1);
}

juce::String bitToText (float value, int)
{
    return tenthsTruncated (value) == 1000 ? juce::String ("100") : juce::String (value, 1);
}

juce::String filterToText (float value, int)
{
    if (value >= 1000.0f)
        return juce::String (value / 1000.0f, 1) + "k";

    return juce::String (static_cast<int> (value));
}

juce::String decibelsToText (float value, int)
{
    return juce::String (value, 1);
}

float textToNumber (const juce::String& text)
{
    auto characters = text.getCharPointer();
    const auto number = static_cast<float> (juce::CharacterFunctions::readDoubleValue (characters));

    // The number reader accepts "nan" and "inf"; a parameter must never hold either.
    return std::isfinite (number) ? number : 0.0f;
}

float textToFilter (const juce::String& text)
{
    if (text.containsChar ('k'))
        return textToNumber (text.dropLastCharacters (1)) * 1000.0f;

    return textToNumber (text);
}
} // namespace ParameterText
