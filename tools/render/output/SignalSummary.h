#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// What a plot needs of one signal, gathered block by block as the audio streams past:
// its waveform envelope (lowest and highest sample per column) and its average spectrum.
class SignalSummary
{
public:
    static constexpr int numColumns = 1000;
    static constexpr int fftOrder = 13;
    static constexpr int fftSize = 1 << fftOrder;

    SignalSummary (double sampleRate, juce::int64 totalLength);

    void add (const juce::AudioBuffer<float>& audio, int numSamples);
    void finish(); // call once all audio was added

    struct Column
    {
        float lowest = 0.0f, highest = 0.0f;
    };

    double getSampleRate() const { return sampleRate; }
    juce::int64 getLength() const { return totalLength; }
    const std::vector<Column>& getEnvelope() const { return envelope; }

    // Average level per FFT bin in dB relative to a full-scale sine, bins 0 to fftSize / 2.
    std::vector<float> getSpectrumDecibels() const;

private:
    void analyseFrame();

    double sampleRate;
    juce::int64 totalLength;
    juce::int64 position = 0;
    double samplesPerColumn;
    std::vector<Column> envelope;

    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { static_cast<size_t> (fftSize), juce::dsp::WindowingFunction<float>::hann, false };
    std::vector<float> frame;     // the mono mix waiting for the next transform
    std::vector<float> transform; // working space, twice the FFT size
    std::vector<double> powerSum; // summed power per bin
    int numFrames = 0;
    juce::int64 hop;      // samples from one frame's start to the next
    juce::int64 skip = 0; // samples still to pass over before the next frame
};
