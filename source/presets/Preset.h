#pragma once

#include "ParameterTable.h"

#include <array>

// A named setting of the six parameters, in the units the plug-in shows and in the
// parameter table's order: Toy, Bit, Filter, Input, Mix, Output.
struct Preset
{
    using Values = std::array<float, ParameterTable::numParameters>;

    juce::String name;
    juce::String description;
    Values values {};
};

namespace PresetValues
{
// The plug-in's defaults.
Preset::Values defaults();

// Whether two settings are the same to the parameters' own step (0.1 %, 1 Hz, 0.1 dB):
// what a user sees as the same numbers.
bool match (const Preset::Values& a, const Preset::Values& b);

// Empty when every value lies inside its parameter's range, else which one does not.
juce::String outOfRange (const Preset::Values& values);
} // namespace PresetValues
