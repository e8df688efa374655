#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

// NaN and infinite input samples, replaced by silence before the plug-in sees them: the
// plug-in's filters would carry one into the samples around it. Counted for a warning.
class NonFiniteInput
{
public:
    // Cleans the first numSamples of every channel; `position` is the input's frame
    // at the buffer's start.
    void clean (juce::AudioBuffer<float>& audio, int numSamples, juce::int64 position);

    // Empty when every sample was a number, else one sentence for a warning.
    std::string describe (const std::string& name, double sampleRate) const;

private:
    juce::int64 count = 0;
    juce::int64 firstFrame = -1;
};
