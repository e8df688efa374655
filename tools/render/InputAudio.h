#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// The audio to render, read front to back: a WAV or AIFF file, or the built-in demo.
class InputAudio
{
public:
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 384000.0;

    // Throws RenderError when the file is missing, unreadable, not audio, or has a
    // channel count or sample rate the renderer does not take.
    static std::unique_ptr<InputAudio> openFile (const juce::File& file);
    static std::unique_ptr<InputAudio> makeDemo (double seconds);

    int getNumChannels() const { return numChannels; }
    double getSampleRate() const { return sampleRate; }
    juce::int64 getLength() const { return length; }
    juce::String getDescription() const { return description; }

    // Fills the first numSamples samples of every channel of `destination` with the next samples.
    void readNext (juce::AudioBuffer<float>& destination, int numSamples);

private:
    InputAudio() = default;

    std::unique_ptr<juce::AudioFormatReader> reader; // a file, or
    std::vector<std::vector<float>> demo;            // the demo, made in memory
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 length = 0;
    juce::int64 position = 0;
    juce::String description;
};
