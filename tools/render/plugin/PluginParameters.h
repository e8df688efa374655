#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A hosted plug-in's parameters as a user names them: by name ("Toy", any case) or by the
// plug-in's own parameter ID ("param_toy"), with values typed as the text it shows.
class PluginParameters
{
public:
    // `knownIds` are the plug-in's own parameter IDs, as its saved state names them.
    PluginParameters (juce::AudioPluginInstance& plugin, const juce::StringArray& knownIds);

    // Sets a parameter through the host's parameter interface, from text such as "2.5k"
    // or "-3 dB". Throws RenderError for an unknown parameter or text that is not a number
    // with, at most, the parameter's unit. Returns a warning when the value is beyond the
    // parameter's range and was clamped to it, else an empty string.
    std::string set (const juce::String& nameOrId, const juce::String& valueText);

    // The parameter's current value as a number in its own unit (decibels for Output).
    double currentNumber (const juce::String& nameOrId) const;

    // One line per parameter: name, ID, range, default and current value.
    juce::String describe() const;

private:
    juce::AudioProcessorParameter* find (const juce::String& nameOrId) const;

    juce::Array<juce::AudioProcessorParameter*> parameters;
    juce::StringArray ids;
};
