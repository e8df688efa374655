#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A parameter value as typed after --set: a number and, if any, one of the units the
// plug-in shows with that parameter ("2.5k", "2500 Hz", "-3 dB", "60 %"), in any case.
namespace SettingText
{
// The units a parameter of this plug-in takes, by its ID; every unit for an ID it does
// not know. The first is the one its values are shown in.
juce::StringArray unitsFor (const juce::String& parameterId);

// The number the text stands for, in the parameter's own unit ("2.5k" is 2500), or
// nothing when there is anything else in it than a number and one of `units`.
std::optional<double> read (const juce::String& text, const juce::StringArray& units);
} // namespace SettingText
