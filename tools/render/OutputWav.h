#pragma once

#include "PendingFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

// The rendered audio as a WAV file: 32-bit float, or 16/24-bit integers rounded to the
// nearest step without dither. Appears at its target only when finish() is reached.
class OutputWav
{
public:
    // Throws RenderError when the file cannot be written.
    OutputWav (const juce::File& target, double sampleRate, int numChannels, int bitsPerSample);

    void write (const juce::AudioBuffer<float>& audio, int numSamples);
    void finish();

    const juce::File& getTarget() const { return file.getTarget(); }

private:
    PendingFile file;
    int bitsPerSample;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::HeapBlock<int> integers;
    int integerCapacity = 0;
};
