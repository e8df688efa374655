#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The effect loaded from its VST3 bundle through JUCE's plug-in hosting, the way a DAW
// loads it, so that every render runs the real bundle.
class HostedPlugin
{
public:
    // The bundle this program was built next to (when run from the build tree), else the
    // first in ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3.
    static juce::File findDefaultBundle();

    // Throws RenderError when the bundle is missing or does not load.
    HostedPlugin (const juce::File& bundle, double sampleRate, int blockSize);
    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() { return *instance; }

    // Sets the channel layout and starts processing from a clean state; throws if the
    // layout is refused. VST3 wants this on the message thread.
    void prepare (int numChannels, double sampleRate, int blockSize);

    // Processes one block in place; it must not be longer than the prepared block size.
    void process (juce::AudioBuffer<float>& block);

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer noMidi;
    bool prepared = false;
};
