// plinker-render reads every type libsndfile reads and writes the types its output's
// extension names, with the sample format, dither and quality asked for.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <sndfile.h>

using namespace RenderTest;

namespace
{
// Turns on every effect and raises Input, so each render differs from its input.
const juce::StringArray everyStageOn { "--set", "toy=60", "--set", "bit=40", "--set", "filter=2.5k", "--set", "mix=80", "--set", "input=3" };

// Takes the first array by value and appends to that copy, so the shared everyStageOn is never
// changed.
juce::StringArray join (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

struct InputType
{
    const char* name;
    const char* fileName;
    // A libsndfile major type ORed with its subtype, used both to write the file and to check what
    // is read back.
    int format;
    double sampleRate;
    int numChannels;
};

// 0.7 s test tones in ten containers and codecs, at rates from 22050 to 96000 Hz, mono and stereo.
const InputType inputTypes[] = {
    { "Flac16Stereo44k1", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100.0, 2 },
    { "Flac24Mono96k", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 96000.0, 1 },
    { "W64FloatStereo", "in.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, 48000.0, 2 },
    { "Rf64Pcm24Stereo", "in.rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 48000.0, 2 },
    { "CafPcm16Mono", "in.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 22050.0, 1 },
    { "Aiff32BitIntegers", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 44100.0, 2 },
    { "Wav64BitFloat", "in.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 32000.0, 1 },
    { "OggVorbisStereo", "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100.0, 2 },
    { "OpusMono48k", "in.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000.0, 1 },
    { "Mp3Stereo44k1", "in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100.0, 2 },
};

class RenderReads : public testing::TestWithParam<InputType>
{
};

void PrintTo (const InputType& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

// The render of a file equals the render of its decoded samples stored as a float WAV:
// the reader hands the plug-in exactly what the file holds, whatever the container or codec.
TEST_P (RenderReads, AnyTypeAsItsDecodedSamples)
{
    const auto& type = GetParam();
    ScratchFolder scratch;
    writeSoundFile (scratch / type.fileName, testTone (type.numChannels, static_cast<int> (0.7 * type.sampleRate), type.sampleRate),
                    type.sampleRate, type.format);

    const auto decoded = readSoundFile (scratch / type.fileName);
    // Confirms the file really is of the row's type before it is rendered.
    ASSERT_EQ (decoded.format, type.format);
    ASSERT_GT (decoded.samples.getNumSamples(), 0);
    // The decoded samples stored as a 32-bit float WAV, which the renderer must treat exactly like
    // the original file.
    writeAudio (scratch / "decoded.wav", decoded.samples, type.sampleRate, 32);

    const auto fromFile = render (join (everyStageOn, { type.fileName, "-o", "from-file.wav" }), scratch.folder);
    ASSERT_EQ (fromFile.exitCode, 0) << fromFile.err;
    ASSERT_EQ (render (join (everyStageOn, { "decoded.wav", "-o", "from-wav.wav" }), scratch.folder).exitCode, 0);

    const auto output = readAudio (scratch / "from-file.wav");
    EXPECT_EQ (output.sampleRate, type.sampleRate);
    EXPECT_EQ (output.samples.getNumChannels(), type.numChannels);
    EXPECT_EQ (compareExactly (output.samples, readAudio (scratch / "from-wav.wav").samples), "");
    // Guards against a render that copies its input unchanged, which would also pass the equality
    // above.
    EXPECT_NE (compareExactly (output.samples, decoded.samples), "") << "the render left the audio untouched";
}

INSTANTIATE_TEST_SUITE_P (Types, RenderReads, testing::ValuesIn (inputTypes),
                          [] (const testing::TestParamInfo<InputType>& row) { return std::string (row.param.name); });

namespace
{
struct OutputType
{
    const char* name;
    const char* fileName;
    juce::StringArray options;
    int format; // what the file must be
    int bits;   // integer depth the samples must sit on, 32 for float, 0 for lossy
};

// Rows without --bits check the extension's default depth: 24-bit integers for FLAC and float for
// AIFF.
const OutputType outputTypes[] = {
    { "Wav16", "out.wav", { "--bits", "16" }, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16 },
    { "Wav24", "out.wav", { "--bits", "24" }, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24 },
    { "Flac16", "out.flac", { "--bits", "16" }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16 },
    { "FlacDefaultIs24", "out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24 },
    { "Aiff24", "out.aiff", { "--bits", "24" }, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 24 },
    { "AiffFloat", "out.aif", {}, SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 32 },
    { "OggVorbis", "out.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0 },
    { "Opus", "out.opus", { "--quality", "9" }, SF_FORMAT_OGG | SF_FORMAT_OPUS, 0 },
    { "Mp3", "out.mp3", {}, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0 },
};

class RenderWrites : public testing::TestWithParam<OutputType>
{
};

void PrintTo (const OutputType& row, std::ostream* out)
{
    *out << row.name;
}

// Root mean square over every channel and sample, summed in double. The max with 1 makes an empty
// buffer give 0 instead of dividing by zero.
double rms (const juce::AudioBuffer<float>& audio)
{
    double sum = 0.0;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += audio.getSample (channel, i) * static_cast<double> (audio.getSample (channel, i));

    return std::sqrt (sum / std::max (1, audio.getNumChannels() * audio.getNumSamples()));
}
} // namespace

// Lossless types hold the float render rounded to their depth; lossy ones sound like it.
TEST_P (RenderWrites, TheTypeItsExtensionNames)
{
    const auto& type = GetParam();
    ScratchFolder scratch;
    // 24000 frames at 48000 Hz, the 0.50 s that the report line must show.
    writeAudio (scratch / "in.wav", testTone (2, 24000, 48000.0), 48000.0, 32);
    // This float WAV render is the reference that every output type is measured against.
    ASSERT_EQ (render (join (everyStageOn, { "in.wav", "-o", "float.wav" }), scratch.folder).exitCode, 0);
    const auto reference = readAudio (scratch / "float.wav").samples;

    const auto result = render (join (join (everyStageOn, { "in.wav", "-o", type.fileName }), type.options), scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.out.startsWith ("wrote " + (scratch / type.fileName).getFullPathName() + " (48000 Hz, stereo, 0.50 s, ")) << result.out;

    const auto output = readSoundFile (scratch / type.fileName);
    ASSERT_EQ (output.format, type.format);
    EXPECT_EQ (output.sampleRate, 48000.0);
    ASSERT_EQ (output.samples.getNumChannels(), 2);
    ASSERT_EQ (output.samples.getNumSamples(), reference.getNumSamples());

    if (type.bits == 0)
    {
        // Subtracting the reference leaves only what the lossy codec changed.
        auto difference = output.samples;

        for (int channel = 0; channel < 2; ++channel)
            difference.addFrom (channel, 0, reference, channel, 0, reference.getNumSamples(), -1.0f);

        // Well below the signal: the same sound, in time with the render.
        EXPECT_LT (rms (difference), 0.3 * rms (reference));
        return;
    }

    // One integer step is 1/scale. At 16 bits scale is 32768, so a sample of 0.5 must read back as
    // exactly 16384/32768.
    const auto scale = static_cast<double> (1 << (type.bits - 1));
    int mismatches = 0;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const auto expected = type.bits == 32 ? reference.getSample (channel, i)
                                                  : static_cast<float> (juce::jlimit (-scale, scale - 1.0, std::round (reference.getSample (channel, i) * scale)) / scale);
            mismatches += juce::exactlyEqual (output.samples.getSample (channel, i), expected) ? 0 : 1;
        }

    EXPECT_EQ (mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P (Types, RenderWrites, testing::ValuesIn (outputTypes),
                          [] (const testing::TestParamInfo<OutputType>& row) { return std::string (row.param.name); });

TEST (RenderDither, AddsAtMostOneStepOfUnbiasedNoise)
{
    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", testTone (2, 48000, 48000.0), 48000.0, 32);

    // For each depth, a plain and a dithered file are rendered from the same settings and compared
    // in units of one integer step.
    for (const auto* bits : { "16", "24" })
    {
        SCOPED_TRACE (juce::String (bits) + " bits");
        ASSERT_EQ (render (join (everyStageOn, { "in.wav", "-o", "plain.wav", "--bits", bits }), scratch.folder).exitCode, 0);
        const auto dithered = render (join (everyStageOn, { "in.wav", "-o", "dithered.wav", "--bits", bits, "--dither" }), scratch.folder);
        ASSERT_EQ (dithered.exitCode, 0) << dithered.err;
        EXPECT_TRUE (dithered.out.contains ("-bit dithered)")) << dithered.out;

        const auto plain = readAudio (scratch / "plain.wav");
        const auto noisy = readAudio (scratch / "dithered.wav");
        ASSERT_EQ (noisy.bitsPerSample, juce::String (bits).getIntValue());
        ASSERT_EQ (noisy.samples.getNumSamples(), plain.samples.getNumSamples());

        const auto scale = static_cast<double> (1 << (noisy.bitsPerSample - 1));
        int changed = 0, count = 0;
        double sum = 0.0, largest = 0.0;

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < plain.samples.getNumSamples(); ++i)
            {
                // The gap in steps, which would be 0 everywhere without dither. No dithered sample
                // may move more than one step.
                const auto steps = (noisy.samples.getSample (channel, i) - static_cast<double> (plain.samples.getSample (channel, i))) * scale;
                changed += juce::exactlyEqual (steps, 0.0) ? 0 : 1;
                largest = std::max (largest, std::abs (steps));
                sum += steps;
                ++count;
            }

        EXPECT_LE (largest, 1.0);
        // More than a quarter of all samples must differ from the undithered file.
        EXPECT_GT (changed, count / 4) << "hardly any dither";
        // The mean offset must stay within 0.02 of a step, so the noise averages out to zero.
        EXPECT_LT (std::abs (sum / count), 0.02) << "the dither is biased";

        // The same file again gives the same dither.
        ASSERT_EQ (render (join (everyStageOn, { "in.wav", "-o", "again.wav", "--bits", bits, "--dither", "--block", "77" }), scratch.folder).exitCode, 0);
        EXPECT_EQ (compareExactly (readAudio (scratch / "again.wav").samples, noisy.samples), "");
    }
}

TEST (RenderQuality, HigherQualityGivesBiggerLossyFiles)
{
    ScratchFolder scratch;
    // 96000 frames, two seconds of stereo, long enough for the file size to follow the bit rate.
    writeAudio (scratch / "in.wav", testTone (2, 96000, 48000.0), 48000.0, 32);

    for (const auto* extension : { "ogg", "opus", "mp3" })
    {
        SCOPED_TRACE (extension);
        const auto low = juce::String ("low.") + extension, high = juce::String ("high.") + extension;
        ASSERT_EQ (render (join (everyStageOn, { "in.wav", "-o", low, "--quality", "1" }), scratch.folder).exitCode, 0);
        ASSERT_EQ (render (join (everyStageOn, { "in.wav", "-o", high, "--quality", "9.5" }), scratch.folder).exitCode, 0);
        // The high-quality file must be more than half again as large as the low one, e.g. 100 KB
        // against more than 150 KB.
        EXPECT_LT ((scratch / low).getSize() * 3 / 2, (scratch / high).getSize());
    }
}
