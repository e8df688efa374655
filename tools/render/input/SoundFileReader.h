#pragma once

#include "input/AudioMetadata.h"
#include "input/InputTags.h"
#include "input/SoundFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// An audio file of any kind libsndfile reads (WAV, RF64, W64, AIFF, FLAC, Ogg Vorbis,
// Opus, MP3, CAF, ...), read front to back in blocks as 32-bit floats: memory stays the
// same whatever the file's length.
class SoundFileReader
{
public:
    // Throws RenderError when the file cannot be opened or is no audio libsndfile knows.
    static std::unique_ptr<SoundFileReader> openFile (const juce::File& file, const juce::String& name);

    // Reads the bytes in memory (through libsndfile's virtual I/O); they must outlive the reader.
    static std::unique_ptr<SoundFileReader> openMemory (const void* data, size_t size, const juce::String& name);

    ~SoundFileReader();

    int getNumChannels() const { return info.channels; }
    double getSampleRate() const { return info.samplerate; }
    juce::int64 getLength() const { return info.frames; }
    int getFormat() const { return info.format; }
    AudioMetadata readMetadata() const;

    // Reads up to numSamples frames into the start of `destination`'s channels; returns
    // how many there were (fewer only at the file's true end).
    int read (juce::AudioBuffer<float>& destination, int numSamples);

private:
    struct Memory;

    SoundFileReader() = default;
    void checkOpened (const juce::String& name);

    std::unique_ptr<Memory> memory;
    SoundFileHandle handle;
    SF_INFO info {};
    InputTags tags; // what libsndfile does not read of them
    std::vector<float> interleaved;
};
