#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Samples of a render clipped when it was written as integers, and its peak, for a
// warning that says how to avoid the clipping.
class ClippedSamples
{
public:
    void add (float sample, bool clipped)
    {
        peak = std::max (peak, std::abs (sample));
        numClipped += clipped ? 1 : 0;
        ++numSamples;
    }

    juce::int64 getNumClipped() const { return numClipped; }

    // Empty when nothing clipped, else one sentence for a warning about the output `name`.
    // `outputDecibels` is the plug-in's Output setting, `lowestOutputDecibels` the lowest
    // it takes, and `floatPossible` whether the output's type holds float samples.
    std::string describe (const std::string& name, int bitsPerSample, double outputDecibels, double lowestOutputDecibels, bool floatPossible) const;

private:
    juce::int64 numClipped = 0, numSamples = 0;
    float peak = 0.0f;
};
