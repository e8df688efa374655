#pragma once

#include "Preset.h"

// Reads and sets the six parameters as a host sees them. Message thread only.
namespace PresetParameters
{
Preset::Values current (juce::AudioProcessorValueTreeState& state);

// Sets each parameter as one gesture through the host (begin, set, end), so that the
// host records the change, can undo it and shows it to automation.
void apply (juce::AudioProcessorValueTreeState& state, const Preset::Values& values);
} // namespace PresetParameters
