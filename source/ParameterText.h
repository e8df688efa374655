#pragma once

#include <juce_core/juce_core.h>

// Text a host shows for a parameter value, and the value it reads back from typed text.
namespace ParameterText
{
juce::String percentToText (float value, int maximumLength); // Toy and Mix: "0" at zero
juce::String bitToText (float value, int maximumLength);     // "100" at the top
juce::String filterToText (float value, int maximumLength);  // "18.0k", "999"
juce::String decibelsToText (float value, int maximumLength);

float textToNumber (const juce::String& text);
float textToFilter (const juce::String& text); // "2.5k" reads 2500
} // namespace ParameterText
