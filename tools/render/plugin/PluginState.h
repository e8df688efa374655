#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's saved state: the block of bytes a DAW keeps for it in a project (the
// VST3 component state), read from and written to files.
namespace PluginState
{
// Empty when the plug-in gives no state.
juce::MemoryBlock get (juce::AudioPluginInstance& plugin);
void set (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state);

// Throws RenderError when the file is missing, unreadable or not a saved state.
juce::MemoryBlock readFile (const juce::File& file);

// The parameter IDs the state names, in its order.
juce::StringArray parameterIds (const juce::MemoryBlock& state);
} // namespace PluginState
