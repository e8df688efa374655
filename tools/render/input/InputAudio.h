#pragma once

#include "input/AudioMetadata.h"
#include "input/InputCompleteness.h"
#include "input/SoundFileReader.h"

#include <limits>
#include <memory>
#include <vector>

// The audio to render, read front to back: a file libsndfile reads, or the built-in demo.
class InputAudio
{
public:
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 384000.0;

    // Throw RenderError when the file is missing, unreadable, not audio, or has a channel
    // count or sample rate the renderer does not take. Messages name the input `name`
    // ("standard input" for a copy of it), the file's path where none is given.
    static std::unique_ptr<InputAudio> openFile (const juce::File& file, const juce::String& name = {});
    static std::unique_ptr<InputAudio> openMemory (const void* data, size_t size, const juce::String& name);
    static std::unique_ptr<InputAudio> makeDemo (double seconds);

    int getNumChannels() const { return numChannels; }
    double getSampleRate() const { return sampleRate; }
    // What the header promises; a file cut short ends earlier (see readNext). A stream
    // whose header gives no length (some Ogg files) promises as much as there can be.
    juce::int64 getLength() const { return length; }
    bool isLengthKnown() const { return length < std::numeric_limits<sf_count_t>::max(); }
    juce::String getDescription() const { return description; }
    AudioMetadata getMetadata() const { return reader != nullptr ? reader->readMetadata() : AudioMetadata(); }

    // Empty when the input gave all it states, else a sentence about what it lacks.
    std::string describeShortfall (const std::string& name, juce::int64 framesRead) const { return completeness.describeShortfall (name, framesRead); }

    // Fills the first numSamples samples of every channel of `destination` with the next
    // samples; returns how many the input had, fewer only where a file ends before its
    // header said it would.
    int readNext (juce::AudioBuffer<float>& destination, int numSamples);

private:
    InputAudio() = default;
    static std::unique_ptr<InputAudio> check (std::unique_ptr<SoundFileReader> reader, const juce::String& name);

    std::unique_ptr<SoundFileReader> reader; // a file, or
    std::vector<std::vector<float>> demo;    // the demo, made in memory
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 length = 0;
    juce::int64 position = 0;
    juce::String description;
    InputCompleteness completeness;
};
