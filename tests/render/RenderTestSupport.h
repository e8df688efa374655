#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Helpers for tests that run plinker-render and plinker-reference-render as programs.
namespace RenderTest
{
struct Result
{
    int exitCode;
    juce::String out;
    juce::String err;
};

// Runs a program with arguments in `directory`, capturing stdout and stderr separately;
// as `user` where one is named (which needs root).
Result run (const juce::String& program, const juce::StringArray& arguments, const juce::File& directory, const juce::String& user = {});
Result render (const juce::StringArray& arguments, const juce::File& directory, const juce::String& user = {});
Result reference (const juce::StringArray& arguments, const juce::File& directory);

// A fresh, empty folder that is deleted with everything in it.
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }
    juce::Array<juce::File> files() const;
    // Hands the folder and everything in it to `user` (which needs root).
    void giveTo (const juce::String& user) const;
    juce::File folder;
};

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
};

// A few seconds of the renderer's demo at 48 kHz stereo, cut to `numSamples`.
juce::AudioBuffer<float> demoAudio (int numSamples);
// Tones and noise at any rate and channel count, loud enough to reach every stage.
juce::AudioBuffer<float> testTone (int numChannels, int numSamples, double sampleRate);

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample);
Audio readAudio (const juce::File& file);

// Any type libsndfile writes and reads, `format` as libsndfile names it, e.g.
// SF_FORMAT_FLAC | SF_FORMAT_PCM_24. Integers are written rounded, without dither.
void writeSoundFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int format);

struct SoundFileAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int format = 0; // 0: not readable
};

SoundFileAudio readSoundFile (const juce::File& file);

// Raw interleaved floats, the reference tool's file format.
void writeRaw (const juce::File& file, const juce::AudioBuffer<float>& samples);
juce::AudioBuffer<float> readRaw (const juce::File& file, int numChannels);

// Empty when equal, else where and by how much the two differ.
juce::String compareExactly (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected);
} // namespace RenderTest
