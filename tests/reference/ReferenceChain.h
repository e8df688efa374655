#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

// The signal chain as it was first written: one stage after the other with the framework's
// own oversampler, filter and gains, and std::tanh (x86-64's: see SeparateRoundingTanh.h).
// The processor must give the same bits; the exactness tests and the benchmark measure it
// against this.
class ReferenceChain
{
public:
    // Plain parameter values, as the processor caches them.
    struct Values
    {
        float toy = 0.0f, bit = 100.0f, filter = 18000.0f, input = 0.0f, mix = 100.0f, output = 0.0f;
    };

    void prepare (double sampleRate, int maximumBlockSize, int numChannels, const Values& values);
    void release();
    void setValues (const Values& values);
    void process (juce::AudioBuffer<float>& buffer);

private:
    struct Channel
    {
        Channel();

        std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
        float heldSample = 0.0f;
        int holdCounter = 0;
        juce::dsp::StateVariableTPTFilter<float> filter;
        juce::dsp::Gain<float> inputGain, outputGain, wetGain;
    };

    struct BlockSettings
    {
        float mix;
        bool toyOn;
        float bias;
        bool bitOn;
        bool quantise;
        float levels;
        int holdCount;
    };

    BlockSettings makeBlockSettings() const;
    void processChannel (Channel& channel, float* samples, int numSamples, const BlockSettings& settings);

    Values current;
    double sampleRate = 44100.0;
    int blockSize = 0;
    std::vector<Channel> channels;
    juce::AudioBuffer<float> dryCopy;
};
