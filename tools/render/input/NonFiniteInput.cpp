/*
 * Zeroes NaN and infinite samples block by block, keeping a running count and the earliest frame
 * among them, which describe() turns into one warning sentence.
 */
#include "input/NonFiniteInput.h"

#include <cmath>

void NonFiniteInput::clean (juce::AudioBuffer<float>& audio, int numSamples, juce::int64 position)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        auto* samples = audio.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            if (std::isfinite (samples[i]))
                continue;

            samples[i] = 0.0f;
            ++count;

            // Channels are scanned one after another, so a later channel can hold an earlier bad
            // frame; only the minimum is kept.
            if (firstFrame < 0 || position + i < firstFrame)
                firstFrame = position + i;
        }
    }
}

std::string NonFiniteInput::describe (const std::string& name, double sampleRate) const
{
    if (count == 0)
        return {};

    return name + " holds " + std::to_string (count) + (count == 1 ? " sample" : " samples")
        + " that are not numbers (NaN or infinity), the first at sample " + std::to_string (firstFrame) + " ("
        + juce::String (static_cast<double> (firstFrame) / sampleRate, 3).toStdString() + " s); they were rendered as silence";
}
