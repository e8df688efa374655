// Inputs of any supported rate, channel count and file type come out whole and finite;
// integer outputs are the float render rounded to the nearest step.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace
{
const juce::StringArray everyStageOn { "--set", "toy=60", "--set", "bit=40", "--set", "filter=2.5k", "--set", "mix=80", "--set", "input=3" };

struct InputFormat
{
    const char* name;
    double sampleRate;
    int numChannels;
    int bitsPerSample;
    const char* fileName;
};

// Rates from 8000 to 384000 Hz, depths from 8 to 32 bits, mono and stereo, in WAV and AIFF.
const InputFormat inputFormats[] = {
    { "Wav44k1Mono16Bit", 44100.0, 1, 16, "in.wav" },
    { "Aiff96kStereo24Bit", 96000.0, 2, 24, "in.aiff" },
    { "Wav8kStereoFloat", 8000.0, 2, 32, "in.wav" },
    { "Wav384kMono24Bit", 384000.0, 1, 24, "in.wav" },
    { "Wav48kStereo8Bit", 48000.0, 2, 8, "in.wav" },
};

class RenderTakes : public testing::TestWithParam<InputFormat>
{
};

// Names the case in test output instead of dumping its bytes.
void PrintTo (const InputFormat& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST_P (RenderTakes, InputAndGivesFiniteAudioOfTheSameShape)
{
    const auto& format = GetParam();
    ScratchFolder scratch;
    // 1.3 s at the row's rate, e.g. 57330 frames at 44100 Hz. The length must come back unchanged
    // even though it is not a whole number of seconds.
    const auto numSamples = static_cast<int> (1.3 * format.sampleRate);
    writeAudio (scratch / format.fileName, testTone (format.numChannels, numSamples, format.sampleRate), format.sampleRate, format.bitsPerSample);

    auto arguments = everyStageOn;
    arguments.addArray ({ format.fileName, "-o", "out.wav" });
    const auto result = render (arguments, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto output = readAudio (scratch / "out.wav");
    EXPECT_EQ (output.sampleRate, format.sampleRate);
    EXPECT_EQ (output.samples.getNumChannels(), format.numChannels);
    EXPECT_EQ (output.samples.getNumSamples(), numSamples);
    // Without --bits a WAV output is 32-bit float, whatever the input's depth.
    EXPECT_TRUE (output.isFloat);
    EXPECT_EQ (output.bitsPerSample, 32);

    for (int channel = 0; channel < output.samples.getNumChannels(); ++channel)
    {
        const auto* samples = output.samples.getReadPointer (channel);
        EXPECT_TRUE (std::all_of (samples, samples + numSamples, [] (float s) { return std::isfinite (s); }));
        // Above 0.01 RMS in every channel, so no channel went silent.
        EXPECT_GT (output.samples.getRMSLevel (channel, 0, numSamples), 0.01f) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, RenderTakes, testing::ValuesIn (inputFormats),
                          [] (const testing::TestParamInfo<InputFormat>& row) { return std::string (row.param.name); });

TEST (RenderBits, IntegerOutputIsTheFloatRenderRoundedAndClipped)
{
    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", demoAudio (24000), 48000.0, 32);

    // Loud enough that some samples pass full scale and must clip.
    const juce::StringArray loud { "in.wav", "--set", "toy=60", "--set", "bit=60", "--set", "output=12" };

    auto floatArguments = loud;
    floatArguments.addArray ({ "-o", "float.wav" });
    // The float render, which each integer output must equal after rounding.
    ASSERT_EQ (render (floatArguments, scratch.folder).exitCode, 0);
    const auto reference = readAudio (scratch / "float.wav").samples;

    for (int bits : { 16, 24 })
    {
        SCOPED_TRACE (std::to_string (bits) + " bits");
        auto arguments = loud;
        arguments.addArray ({ "-o", "int.wav", "--bits", juce::String (bits) });
        const auto result = render (arguments, scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (result.out.contains ("(48000 Hz, stereo, 0.50 s, " + juce::String (bits) + "-bit)")) << result.out;

        const auto output = readAudio (scratch / "int.wav");
        ASSERT_EQ (output.bitsPerSample, bits);
        ASSERT_FALSE (output.isFloat);
        ASSERT_EQ (output.samples.getNumSamples(), reference.getNumSamples());

        const auto scale = static_cast<double> (1 << (bits - 1));
        int mismatches = 0, clipped = 0;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < reference.getNumSamples(); ++i)
            {
                // The expected value in integer steps: round to nearest, then clamp to [-scale,
                // scale-1]. At 24 bits scale is 8388608, so 1.1 clamps to 8388607.
                const auto steps = juce::jlimit (-scale, scale - 1.0, std::round (reference.getSample (channel, i) * scale));
                // Counts samples at the clamp limits, e.g. 32767 or -32768 at 16 bits, to prove
                // the clamping was exercised.
                clipped += std::abs (steps) >= scale - 1.0 ? 1 : 0;
                // Multiplying by a power of two is exact, so exact comparison with the rounded
                // step count is reliable.
                mismatches += juce::exactlyEqual (output.samples.getSample (channel, i) * scale, steps) ? 0 : 1;
            }

        EXPECT_EQ (mismatches, 0);
        EXPECT_GT (clipped, 0) << "the input never reached full scale";
    }
}

namespace
{
// Integer outputs that clip: the warning counts the samples, and its advice avoids it.
struct ClippingCase
{
    const char* name;
    const char* output;
    int bits;
    bool floatAdvised; // the type holds float samples
};

// FLAC has no float samples, so its warning must not suggest --bits 32.
const ClippingCase clippingCases[] = {
    { "Wav16", "out.wav", 16, true },
    { "Wav24", "out.wav", 24, true },
    { "Aiff24", "out.aiff", 24, true },
    { "Flac16", "out.flac", 16, false },
};

class RenderClipping : public testing::TestWithParam<ClippingCase>
{
};

void PrintTo (const ClippingCase& row, std::ostream* out)
{
    *out << row.name;
}

juce::StringArray joined (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}
} // namespace

TEST_P (RenderClipping, IsCountedOnceWithAdviceThatAvoidsIt)
{
    const auto& row = GetParam();
    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", demoAudio (24000), 48000.0, 32);
    const juce::StringArray loud { "in.wav", "--set", "toy=60", "--set", "bit=60", "--set", "output=12" };

    // A float render says nothing: it holds every sample as it is.
    const auto floatRender = render (joined (loud, { "-o", "float.wav" }), scratch.folder);
    ASSERT_EQ (floatRender.exitCode, 0) << floatRender.err;
    EXPECT_EQ (floatRender.err, "");
    const auto reference = readAudio (scratch / "float.wav").samples;

    const auto scale = static_cast<double> (1 << (row.bits - 1));
    int clipped = 0;

    for (int channel = 0; channel < reference.getNumChannels(); ++channel)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const auto steps = std::round (reference.getSample (channel, i) * scale);
            // Counts samples whose rounded value lies outside the signed range. The renderer's
            // warning must report exactly this number.
            clipped += steps < -scale || steps > scale - 1.0 ? 1 : 0;
        }

    ASSERT_GT (clipped, 0) << "the render never passed full scale";
    // The float render's peak in dB. A magnitude of 1.5 gives about +3.5 dBFS, printed with one
    // decimal in the warning.
    const auto peak = juce::Decibels::gainToDecibels (static_cast<double> (reference.getMagnitude (0, reference.getNumSamples())));

    const auto clipping = render (joined (loud, { "-o", row.output, "--bits", juce::String (row.bits) }), scratch.folder);
    ASSERT_EQ (clipping.exitCode, 0) << clipping.err;
    const auto lines = juce::StringArray::fromLines (clipping.err.trimEnd());
    ASSERT_EQ (lines.size(), 1) << clipping.err;
    const auto& warning = lines[0];
    // The total is frames times two, since the demo input is stereo.
    EXPECT_TRUE (warning.startsWith ("plinker-render: warning: " + juce::String (clipped) + " of " + juce::String (reference.getNumSamples() * 2)
                                     + " samples of '" + (scratch / row.output).getFullPathName() + "' clipped at " + juce::String (row.bits) + " bits"))
        << warning;
    EXPECT_TRUE (warning.contains ("(peak +" + juce::String (peak, 1) + " dBFS)")) << warning;
    EXPECT_EQ (warning.contains ("a float output (--bits 32)"), row.floatAdvised) << warning;

    // The advised Output setting renders the same file without a clipped sample.
    const auto advised = warning.fromFirstOccurrenceOf ("--set ", false, false).upToFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (advised.startsWith ("output=")) << warning;
    // The advised setting comes after the loud settings' own output=12, and this render must print
    // no warning.
    const auto quieter = render (joined (loud, { "--set", advised, "-o", row.output, "--bits", juce::String (row.bits) }), scratch.folder);
    ASSERT_EQ (quieter.exitCode, 0) << quieter.err;
    EXPECT_EQ (quieter.err, "");
    // A peak below 1.0 means no sample reached full scale.
    EXPECT_LT (readSoundFile (scratch / row.output).samples.getMagnitude (0, reference.getNumSamples()), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Outputs, RenderClipping, testing::ValuesIn (clippingCases),
                          [] (const testing::TestParamInfo<ClippingCase>& row) { return std::string (row.param.name); });
