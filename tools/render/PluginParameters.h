#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A hosted plug-in's parameters as a user names them: by name ("Toy", any case) or by the
// plug-in's own parameter ID ("param_toy"), with values typed as the text it shows.
class PluginParameters
{
public:
    // `knownIds` are the plug-in's own parameter IDs, as its saved state names them.
    PluginParameters (juce::AudioPluginInstance& plugin, const juce::StringArray& knownIds);

    // Sets a parameter through the host's parameter interface, from text such as "2.5k".
    // Throws RenderError for an unknown parameter or text that is not a number.
    void set (const juce::String& nameOrId, const juce::String& valueText);

    // One line per parameter: name, ID, range, default and current value.
    juce::String describe() const;

    static bool startsWithNumber (const juce::String& text);

private:
    juce::AudioProcessorParameter* find (const juce::String& nameOrId) const;

    juce::Array<juce::AudioProcessorParameter*> parameters;
    juce::StringArray ids;
};
