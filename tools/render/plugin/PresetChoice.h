#pragma once

#include "presets/Preset.h"

// The presets plinker-render can apply: the factory table and the user's preset folder.
namespace PresetChoice
{
// The preset of this name, factory first, in any case. Throws RenderError for an unknown
// name, naming the close matches, and for a user preset file that cannot be used.
Preset find (const juce::String& name);

// One line per preset: name, factory or user, and description (or why a user file
// cannot be used).
juce::String describeAll();
} // namespace PresetChoice
