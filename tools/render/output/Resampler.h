#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

struct soxr;

// Changes the sample rate of a stream of audio, chunk by chunk, through libsoxr at its
// very high quality (linear phase, flat to 0.913 of the lower Nyquist frequency). Memory
// stays the same however long the stream; the output is aligned with the input and,
// once finish() has run, exactly round (inputLength * outputRate / inputRate) long.
class Resampler
{
public:
    // Takes the resampled audio as it comes: the first numSamples of each channel.
    using Sink = std::function<void (const juce::AudioBuffer<float>& audio, int numSamples)>;

    // Throws RenderError when libsoxr cannot convert between the rates.
    Resampler (double inputRate, double outputRate, int numChannels);
    ~Resampler();

    void process (const juce::AudioBuffer<float>& input, int numSamples, const Sink& sink);
    // The end of the input: writes what the filter still holds.
    void finish (const Sink& sink);

private:
    void run (const float* const* input, size_t numSamples, const Sink& sink);
    juce::int64 exactLength() const; // of the output, for the input so far

    soxr* state = nullptr;
    double ratio;
    juce::int64 inputCount = 0, outputCount = 0;
    juce::AudioBuffer<float> output;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;

    JUCE_DECLARE_NON_COPYABLE (Resampler)
};
