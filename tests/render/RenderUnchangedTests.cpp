// Renders of WAV and AIFF files with the options plinker-render has always had keep their
// sound bit for bit. The hashes were taken from the renderer as it was when it still read
// and wrote through JUCE's WAV and AIFF code; any change of reader, writer, rounding or
// processing shows up as a different hash of the decoded output samples.
//
// The inputs are made with integer arithmetic only, so they are the same on every machine.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace RenderTest;

namespace
{
struct UnchangedCase
{
    const char* name;
    const char* inputFile; // empty: the built-in demo
    double sampleRate;
    int numChannels;
    int inputBits;
    juce::StringArray options;
    int outputBits;
    bool outputIsFloat;
    juce::uint64 hash; // FNV-1a of the output's samples, interleaved 32-bit floats
};

// A triangle wave per channel plus noise from a linear congruential generator.
juce::AudioBuffer<float> integerSignal (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    juce::uint32 state = 12345;

    for (int i = 0; i < numSamples; ++i)
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto period = 200 + 73 * channel;
            const auto phase = i % period;
            const auto triangle = (phase < period / 2 ? phase : period - phase) * 4 - period; // -period .. period
            state = state * 1664525u + 1013904223u;
            const auto noise = static_cast<int> (state >> 20) - 2048; // -2048 .. 2047
            audio.setSample (channel, i, static_cast<float> (triangle * 2048 / period + noise / 8) / 4096.0f);
        }

    return audio;
}

juce::uint64 hashOf (const juce::AudioBuffer<float>& audio)
{
    juce::uint64 hash = 14695981039346656037ull;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto sample = audio.getSample (channel, i);
            unsigned char bytes[sizeof (float)];
            std::memcpy (bytes, &sample, sizeof (float));

            for (auto byte : bytes)
                hash = (hash ^ byte) * 1099511628211ull;
        }

    return hash;
}

const juce::StringArray everyStage { "--set", "toy=60", "--set", "bit=40", "--set", "filter=2.5k", "--set", "mix=80", "--set", "input=3" };

juce::StringArray join (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

const UnchangedCase unchangedCases[] = {
    { "Wav44k1Mono16Defaults", "in.wav", 44100.0, 1, 16, {}, 32, true, 0x53d5da4aaba4831aull },
    { "Wav48kStereoFloatEveryStage", "in.wav", 48000.0, 2, 32, everyStage, 32, true, 0x5fabccbbd09dd3fbull },
    { "Aiff96kStereo24To24", "in.aiff", 96000.0, 2, 24, join (everyStage, { "--bits", "24" }), 24, false, 0x06655a2b23d7e44full },
    { "Wav48kStereo8To16Block100", "in.wav", 48000.0, 2, 8, { "--set", "toy=100", "--set", "bit=5", "--bits", "16", "--block", "100" }, 16, false, 0x4ab4bc8a7015bd72ull },
    { "Aiff22kMono16To16Clipped", "in.aif", 22050.0, 1, 16, { "--set", "toy=80", "--set", "output=24", "--bits", "16" }, 16, false, 0xe3afb07cd139b1b5ull },
    { "DemoEveryStage", "", 48000.0, 2, 0, join (everyStage, { "--seconds", "1" }), 32, true, 0x16384af85e3d46ecull },
};

class RenderUnchanged : public testing::TestWithParam<UnchangedCase>
{
};

// Names the case in test output instead of dumping its bytes.
void PrintTo (const UnchangedCase& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST_P (RenderUnchanged, HashOfTheOutputSamples)
{
    const auto& row = GetParam();
    ScratchFolder scratch;
    auto arguments = join ({ "-o", "out.wav" }, row.options);

    if (juce::String (row.inputFile).isNotEmpty())
    {
        writeAudio (scratch / row.inputFile, integerSignal (row.numChannels, static_cast<int> (row.sampleRate / 2)), row.sampleRate, row.inputBits);
        arguments.insert (0, row.inputFile);
    }

    const auto result = render (arguments, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto output = readAudio (scratch / "out.wav");
    EXPECT_EQ (output.sampleRate, row.sampleRate);
    EXPECT_EQ (output.samples.getNumChannels(), row.numChannels);
    EXPECT_EQ (output.bitsPerSample, row.outputBits);
    EXPECT_EQ (output.isFloat, row.outputIsFloat);
    EXPECT_EQ (juce::String::toHexString (static_cast<juce::int64> (hashOf (output.samples))),
               juce::String::toHexString (static_cast<juce::int64> (row.hash)));
}

INSTANTIATE_TEST_SUITE_P (EarlierRenders, RenderUnchanged, testing::ValuesIn (unchangedCases),
                          [] (const testing::TestParamInfo<UnchangedCase>& row) { return std::string (row.param.name); });
