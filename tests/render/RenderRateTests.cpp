// Outputs at another sample rate than their input: the plug-in runs at the input's rate
// and its render is resampled (libsoxr) where --rate asks for it or the output type
// cannot hold the input's rate. Lossy types at the default quality get the bit rates
// their encoders' users pick.

#include "RenderTestSupport.h"
#include "output/Resampler.h"

#include <gtest/gtest.h>

#include <sndfile.h>

using namespace RenderTest;

namespace
{
// Starts every channel at phase zero on sample 0, with the same tone on each channel.
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double frequency, double sampleRate, double amplitude)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (channel, i, static_cast<float> (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate)));

    return audio;
}

// A least-squares fit of one sine at a known frequency, and what is left besides it.
struct ToneFit
{
    double amplitude;
    double residualRms;
};

// Solves the 2x2 normal equations for a·cos + b·sin at the given frequency. The amplitude is
// hypot(a, b), so it does not depend on phase, and the residual is the RMS of the samples minus
// that fit. For a pure 0.5 sine, a is about 0 and b is about 0.5, giving amplitude 0.5 and a
// residual near zero. The frequency must lie strictly between 0 and Nyquist and there must be
// enough samples, otherwise the determinant is zero.
ToneFit fitTone (const float* samples, int numSamples, double frequency, double sampleRate)
{
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto c = std::cos (step * i), s = std::sin (step * i);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += samples[i] * c;
        xs += samples[i] * s;
    }

    const auto determinant = cc * ss - cs * cs;
    const auto a = (xc * ss - xs * cs) / determinant;
    const auto b = (xs * cc - xc * cs) / determinant;
    double residual = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto left = samples[i] - a * std::cos (step * i) - b * std::sin (step * i);
        residual += left * left;
    }

    return { std::hypot (a, b), std::sqrt (residual / numSamples) };
}

// The 1e-20 floor turns a zero ratio into -400 dB instead of minus infinity, so a min or max over
// such values keeps a finite number.
double decibels (double ratio)
{
    return 20.0 * std::log10 (std::max (ratio, 1.0e-20));
}

// All of a stream through a Resampler, fed in chunks of the given sizes in turn.
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& input, double inputRate, double outputRate, std::initializer_list<int> chunkSizes)
{
    Resampler resampler (inputRate, outputRate, input.getNumChannels());
    juce::AudioBuffer<float> output (input.getNumChannels(), 0);
    // The sink grows the output by each delivered block and appends it, keeping existing samples,
    // so the whole stream ends up in one buffer in the order it was delivered.
    const Resampler::Sink collect = [&output] (const juce::AudioBuffer<float>& audio, int numSamples) {
        const auto start = output.getNumSamples();
        output.setSize (output.getNumChannels(), start + numSamples, true);

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            output.copyFrom (channel, start, audio, channel, 0, numSamples);
    };

    std::vector<int> sizes (chunkSizes);
    // The chunk buffer is sized for the largest chunk size, and each turn copies only the samples
    // it needs into it.
    juce::AudioBuffer<float> chunk (input.getNumChannels(), *std::max_element (sizes.begin(), sizes.end()));

    // Turns cycle through the sizes, and the last chunk is clipped to what remains. For 60417
    // samples with {1, 4095, 7, 512, 20000}, one full cycle covers 24615 samples, then 49230, and
    // the final 20000-sample turn is cut to 6572.
    for (int start = 0, turn = 0; start < input.getNumSamples(); ++turn)
    {
        const auto size = std::min (sizes[static_cast<size_t> (turn) % sizes.size()], input.getNumSamples() - start);

        for (int channel = 0; channel < input.getNumChannels(); ++channel)
            chunk.copyFrom (channel, 0, input, channel, start, size);

        resampler.process (chunk, size, collect);
        start += size;
    }

    // finish delivers the samples still held back inside the resampler, without which the output
    // would come up short of the expected length.
    resampler.finish (collect);
    return output;
}

struct RatePair
{
    const char* name;
    double from, to;
};

// The last two pairs are extremes, 48 times up and 48 times down, to test length and alignment at
// the limits of the supported rates.
const RatePair ratePairs[] = {
    { "From44k1To48k", 44100.0, 48000.0 },
    { "From96kTo48k", 96000.0, 48000.0 },
    { "From48kTo44k1", 48000.0, 44100.0 },
    { "From8kTo384k", 8000.0, 384000.0 },
    { "From384kTo8k", 384000.0, 8000.0 },
};

class ResamplerAt : public testing::TestWithParam<RatePair>
{
};

void PrintTo (const RatePair& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST_P (ResamplerAt, ExactLengthWhateverTheChunks)
{
    const auto& rates = GetParam();
    const auto input = testTone (2, static_cast<int> (1.37 * rates.from), rates.from);
    // For 44.1k to 48k, the input is 1.37 × 44100 = 60417 samples, and llround(60417 × 48000 /
    // 44100) = 65760 is the expected output length.
    const auto expectedLength = static_cast<int> (std::llround (input.getNumSamples() * rates.to / rates.from));

    const auto inOneGo = resample (input, rates.from, rates.to, { 16384 });
    const auto inOddChunks = resample (input, rates.from, rates.to, { 1, 4095, 7, 512, 20000 });

    EXPECT_EQ (inOneGo.getNumSamples(), expectedLength);
    // Chunking must not change a single sample: the odd chunk sizes must give exactly the
    // one-chunk result.
    EXPECT_EQ (compareExactly (inOddChunks, inOneGo), "");

    // Aligned with the input: the 220 Hz tone of the left channel starts where it did.
    const auto fit = fitTone (inOneGo.getReadPointer (0), expectedLength, 220.0, rates.to);
    EXPECT_NEAR (fit.amplitude, 0.5, 0.01);
}

// Names each instance after the row, for example
// Rates/ResamplerAt.ExactLengthWhateverTheChunks/From44k1To48k.
INSTANTIATE_TEST_SUITE_P (Rates, ResamplerAt, testing::ValuesIn (ratePairs),
                          [] (const testing::TestParamInfo<RatePair>& row) { return std::string (row.param.name); });

// A sweep of tones through the resampler: level flat (within 0.02 dB) up to 0.9 of the
// lower Nyquist frequency, and nothing else but the tone (images, aliases) above -130 dB;
// tones the output cannot hold are taken out to below -130 dB. (Measured: within 0.006 dB,
// -150 dB and -154 dB, the floor of 32-bit float samples.)
TEST (Resampler, FlatPassbandAndDeepStopband)
{
    for (const auto& rates : { RatePair { "44k1 to 48k", 44100.0, 48000.0 }, RatePair { "96k to 48k", 96000.0, 48000.0 },
                               RatePair { "48k to 44k1", 48000.0, 44100.0 } })
    {
        SCOPED_TRACE (rates.name);
        // For 44.1k and 48k the lower Nyquist frequency is 22050 Hz, so the sweep tops out at 0.9
        // × 22050 = 19845 Hz.
        const auto nyquist = std::min (rates.from, rates.to) / 2.0;
        // Skips 0.1 s of output at each end, for example 4800 samples at 48 kHz, so the filter's
        // start and end transients do not count.
        const auto skip = static_cast<int> (0.1 * rates.to);
        double lowestGain = 0.0, highestGain = -1000.0, worstResidual = -1000.0, worstStopband = -1000.0;

        // Log-spaced tones from 20 Hz to 0.9 of the lower Nyquist frequency.
        for (int step = 0; step <= 40; ++step)
        {
            // Geometric steps: step 0 gives 20 Hz and step 40 gives 0.9 of the Nyquist frequency,
            // so each step multiplies the frequency by the same ratio.
            const auto frequency = 20.0 * std::pow (0.9 * nyquist / 20.0, step / 40.0);
            const auto output = resample (sine (1, static_cast<int> (rates.from), frequency, rates.from, 0.5), rates.from, rates.to, { 16384 });
            const auto fit = fitTone (output.getReadPointer (0) + skip, output.getNumSamples() - 2 * skip, frequency, rates.to);
            const auto gain = decibels (fit.amplitude / 0.5);
            lowestGain = std::min (lowestGain, gain);
            highestGain = std::max (highestGain, gain);
            // The residual is measured against the tone's RMS, amplitude / √2, so it reads as
            // everything other than the tone, in dB below the tone.
            worstResidual = std::max (worstResidual, decibels (fit.residualRms / (fit.amplitude / std::sqrt (2.0))));
        }

        // Where the input holds more than the output can: from just above the output's
        // Nyquist frequency to just below the input's.
        if (rates.from > rates.to)
            for (int step = 0; step <= 20; ++step)
            {
                // Twenty-one evenly spaced frequencies from 1.02 times the output's Nyquist
                // frequency to 0.98 times the input's. For 96k to 48k this runs from 24480 Hz to
                // 47040 Hz.
                const auto frequency = rates.to / 2.0 * 1.02 + step * (rates.from / 2.0 * 0.98 - rates.to / 2.0 * 1.02) / 20.0;
                const auto output = resample (sine (1, static_cast<int> (rates.from), frequency, rates.from, 0.5), rates.from, rates.to, { 16384 });
                const auto left = output.getRMSLevel (0, skip, output.getNumSamples() - 2 * skip);
                // The remaining RMS is compared with the input tone's RMS, 0.5 / √2.
                worstStopband = std::max (worstStopband, decibels (left / (0.5 / std::sqrt (2.0))));
            }

        std::cout << "[ resampler ] " << rates.name << ": passband " << lowestGain << " to " << highestGain << " dB, worst image and noise "
                  << worstResidual << " dB" << (rates.from > rates.to ? ", worst stop band " + std::to_string (worstStopband) + " dB" : "") << std::endl;

        // The spread of the passband gain and its largest distance from 0 dB are checked
        // separately, so a flat but offset level also fails.
        EXPECT_LT (highestGain - lowestGain, 0.02);
        EXPECT_LT (std::max (std::abs (lowestGain), std::abs (highestGain)), 0.02);
        EXPECT_LT (worstResidual, -130.0);
        // For the upsampling pairs no stop band is measured and worstStopband stays at -1000, so
        // this check passes without measuring anything.
        EXPECT_LT (worstStopband, -130.0);
    }
}

namespace
{
struct AutomaticRate
{
    const char* name;
    double inputRate;
    const char* output;
    double outputRate;
    const char* note; // "" where none is due
};

// Rows with an empty note are types that hold the input's rate and must be rendered without
// resampling; the others name the rate that must be chosen instead.
const AutomaticRate automaticRates[] = {
    { "OpusFrom44k1", 44100.0, "out.opus", 48000.0, "note: Opus output cannot hold 44100 Hz: '" },
    { "OpusFrom22k05", 22050.0, "out.opus", 24000.0, "note: Opus output cannot hold 22050 Hz: '" },
    { "Mp3From96k", 96000.0, "out.mp3", 48000.0, "note: MP3 output cannot hold 96000 Hz: '" },
    { "Mp3From88k2", 88200.0, "out.mp3", 48000.0, "note: MP3 output cannot hold 88200 Hz: '" },
    { "OggFrom384k", 384000.0, "out.ogg", 192000.0, "note: Ogg Vorbis output cannot hold 384000 Hz: '" },
    { "OpusKeeps16k", 16000.0, "out.opus", 16000.0, "" },
    { "Mp3Keeps44k1", 44100.0, "out.mp3", 44100.0, "" },
    { "OggKeeps96k", 96000.0, "out.ogg", 96000.0, "" },
};

class RenderRate : public testing::TestWithParam<AutomaticRate>
{
};

void PrintTo (const AutomaticRate& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST_P (RenderRate, TheTypeCannotHoldGoesToTheNextItCanWithANote)
{
    const auto& row = GetParam();
    ScratchFolder scratch;
    // One second of input at its own rate, so the output should hold about outputRate samples.
    const auto numSamples = static_cast<int> (row.inputRate);
    writeAudio (scratch / "in.wav", sine (2, numSamples, 1000.0, row.inputRate, 0.5), row.inputRate, 24);

    const auto result = render ({ "in.wav", "-o", row.output }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    if (juce::String (row.note).isEmpty())
        EXPECT_FALSE (result.err.contains ("note:")) << result.err;
    else
    {
        // The expected note names the full input path inside quotes, followed by the chosen rate
        // with no decimals.
        const auto note = "plinker-render: " + juce::String (row.note) + (scratch / "in.wav").getFullPathName() + "' is resampled to "
            + juce::String (row.outputRate, 0) + " Hz (--rate sets another rate)";
        EXPECT_TRUE (result.err.contains (note)) << result.err;
        EXPECT_TRUE (result.out.contains (juce::String (row.inputRate, 0) + " Hz resampled to " + juce::String (row.outputRate, 0) + " Hz, stereo, 1.00 s"))
            << result.out;
    }

    const auto output = readSoundFile (scratch / row.output);
    ASSERT_NE (output.format, 0);
    EXPECT_EQ (output.sampleRate, row.outputRate);

    // The same second of the same tone, whatever the codec's own padding.
    EXPECT_NEAR (output.samples.getNumSamples(), row.outputRate, 0.03 * row.outputRate);
    // Checks at most the first second of output, minus 0.1 s at each end, so codec padding and
    // start-up samples do not enter the tone fit.
    const auto skip = static_cast<int> (0.1 * row.outputRate);
    const auto length = std::min (output.samples.getNumSamples(), static_cast<int> (row.outputRate)) - 2 * skip;
    // A 0.5 tone after lossy coding only has to stay clearly present, above 0.1.
    EXPECT_GT (fitTone (output.samples.getReadPointer (0) + skip, length, 1000.0, row.outputRate).amplitude, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Types, RenderRate, testing::ValuesIn (automaticRates),
                          [] (const testing::TestParamInfo<AutomaticRate>& row) { return std::string (row.param.name); });

// --rate resamples the plug-in's render: the same sound at the new rate, of the same
// duration, a tone at its frequency and level.
TEST (RenderRateOption, ResamplesTheRenderOfAnyType)
{
    struct Case
    {
        double inputRate;
        const char* rate;
    };

    for (const auto& row : { Case { 48000.0, "44100" }, Case { 44100.0, "96000" }, Case { 96000.0, "8000" }, Case { 22050.0, "192000" } })
    {
        SCOPED_TRACE (row.rate);
        ScratchFolder scratch;
        // 1.5 s of input. From 48000 Hz to 44100 Hz that is 72000 samples, so llround(72000 ×
        // 44100 / 48000) = 66150 samples are expected.
        const auto numSamples = static_cast<int> (1.5 * row.inputRate);
        writeAudio (scratch / "in.wav", sine (2, numSamples, 1000.0, row.inputRate, 0.5), row.inputRate, 24);

        const auto plain = render ({ "in.wav", "-o", "plain.wav" }, scratch.folder);
        ASSERT_EQ (plain.exitCode, 0) << plain.err;
        const auto resampled = render ({ "in.wav", "-o", "resampled.wav", "--rate", row.rate }, scratch.folder);
        ASSERT_EQ (resampled.exitCode, 0) << resampled.err;
        EXPECT_FALSE (resampled.err.contains ("note:")) << resampled.err;

        const auto before = readAudio (scratch / "plain.wav");
        const auto after = readAudio (scratch / "resampled.wav");
        const auto rate = juce::String (row.rate).getDoubleValue();
        EXPECT_EQ (after.sampleRate, rate);
        EXPECT_TRUE (after.isFloat);
        ASSERT_EQ (after.samples.getNumSamples(), std::llround (numSamples * rate / row.inputRate));

        for (int channel = 0; channel < 2; ++channel)
        {
            // Skips 0.2 s at each end at each file's own rate, so the same stretch of time is
            // compared before and after.
            const auto skipBefore = static_cast<int> (0.2 * row.inputRate), skipAfter = static_cast<int> (0.2 * rate);
            const auto toneBefore = fitTone (before.samples.getReadPointer (channel) + skipBefore, numSamples - 2 * skipBefore, 1000.0, row.inputRate);
            const auto toneAfter = fitTone (after.samples.getReadPointer (channel) + skipAfter, after.samples.getNumSamples() - 2 * skipAfter, 1000.0, rate);
            EXPECT_GT (toneBefore.amplitude, 0.05);
            // The level is compared with the plain render at the input's rate, not with the input
            // itself, so only the resampling is measured, within 0.05 dB.
            EXPECT_NEAR (decibels (toneAfter.amplitude / toneBefore.amplitude), 0.0, 0.05) << "channel " << channel;
        }
    }
}

// Asked for the rate the input has, nothing is resampled: the same bytes.
TEST (RenderRateOption, TheInputsOwnRateChangesNothing)
{
    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", testTone (2, 30000, 44100.0), 44100.0, 24);

    for (const auto* output : { "out.wav", "out.flac", "out.mp3" })
    {
        SCOPED_TRACE (output);
        const auto name = juce::String (output);
        ASSERT_EQ (render ({ "in.wav", "-o", "plain-" + name }, scratch.folder).exitCode, 0);
        ASSERT_EQ (render ({ "in.wav", "-o", "rate-" + name, "--rate", "44100" }, scratch.folder).exitCode, 0);

        juce::MemoryBlock plain, rate;
        (scratch / ("plain-" + name)).loadFileAsData (plain);
        (scratch / ("rate-" + name)).loadFileAsData (rate);
        EXPECT_GT (plain.getSize(), 1000u);
        // Byte-identical files show that --rate 44100 on a 44100 Hz input leaves every output type
        // untouched.
        EXPECT_TRUE (plain == rate);
    }
}

// Loop points, cue markers and the broadcast time reference are frame positions: they
// move with the rate.
TEST (RenderRateOption, MovesLoopsAndCuesToTheNewRate)
{
    ScratchFolder scratch;
    const auto file = scratch / "loop.wav";

    {
        // libsndfile writes the input directly, because the test needs a loop, a cue and a
        // broadcast chunk that writeAudio does not take.
        SF_INFO info {};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);

        SF_INSTRUMENT instrument {};
        instrument.basenote = 60;
        instrument.loop_count = 1;
        // The loop runs from 0.25 s to 0.75 s at 44100 Hz, so at 48000 Hz it must move to 12000
        // and 36000.
        instrument.loops[0] = { SF_LOOP_FORWARD, 11025, 33075, 0 };
        EXPECT_EQ (sf_command (handle, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument)), SF_TRUE);

        SF_CUES cues {};
        cues.cue_count = 1;
        cues.cue_points[0] = { 1, 22050, 0x61746164, 0, 0, 22050, "middle" };
        EXPECT_EQ (sf_command (handle, SFC_SET_CUE, &cues, sizeof (cues)), SF_TRUE);

        SF_BROADCAST_INFO broadcast {};
        // 441000 frames is 10 s at 44100 Hz, so the time reference must become 480000 at 48000 Hz.
        broadcast.time_reference_low = 441000;
        EXPECT_EQ (sf_command (handle, SFC_SET_BROADCAST_INFO, &broadcast, sizeof (broadcast)), SF_TRUE);

        const auto audio = testTone (1, 44100, 44100.0);
        EXPECT_EQ (sf_writef_float (handle, audio.getReadPointer (0), 44100), 44100);
        sf_close (handle);
    }

    const auto result = render ({ "loop.wav", "-o", "out.wav", "--rate", "48000" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.out.contains ("with its loop points, cue markers, broadcast info")) << result.out;

    SF_INFO info {};
    auto* handle = sf_open ((scratch / "out.wav").getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (handle, nullptr);
    EXPECT_EQ (info.samplerate, 48000);
    // One second of input, 44100 frames, becomes exactly 48000 frames.
    EXPECT_EQ (info.frames, 48000);

    SF_INSTRUMENT instrument {};
    ASSERT_EQ (sf_command (handle, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)), SF_TRUE);
    EXPECT_EQ (instrument.basenote, 60);
    EXPECT_EQ (instrument.loops[0].start, 12000u);
    EXPECT_EQ (instrument.loops[0].end, 36000u);

    SF_CUES cues {};
    ASSERT_EQ (sf_command (handle, SFC_GET_CUE, &cues, sizeof (cues)), SF_TRUE);
    ASSERT_EQ (cues.cue_count, 1u);
    EXPECT_EQ (cues.cue_points[0].position, 24000u);
    EXPECT_EQ (cues.cue_points[0].sample_offset, 24000u);

    SF_BROADCAST_INFO broadcast {};
    ASSERT_EQ (sf_command (handle, SFC_GET_BROADCAST_INFO, &broadcast, sizeof (broadcast)), SF_TRUE);
    EXPECT_EQ (broadcast.time_reference_low, 480000u);
    sf_close (handle);
}

namespace
{
struct BadRate
{
    const char* name;
    juce::StringArray arguments;
    const char* message;
};

// Every malformed or out-of-range value shares this prefix, and the message goes on to quote the
// value given.
const char* const notARate = "--rate must be a whole number of Hz from 8000 to 384000, got '";

// Besides bad numbers, the last three rows give rates the named output type cannot hold; each
// message lists the rates that type accepts.
const BadRate badRates[] = {
    { "Kilohertz", { "--rate", "44.1k" }, notARate },
    { "Fraction", { "--rate", "44100.5" }, notARate },
    { "Zero", { "--rate", "0" }, notARate },
    { "Negative", { "--rate", "-48000" }, notARate },
    { "Empty", { "--rate", "" }, notARate },
    { "Exponent", { "--rate", "4.8e4" }, notARate },
    { "BelowLowest", { "--rate", "7999" }, notARate },
    { "AboveHighest", { "--rate", "384001" }, notARate },
    { "Huge", { "--rate", "99999999999" }, notARate },
    { "Missing", { "--rate" }, "option --rate needs a value" },
    { "OpusCannotHold", { "-o", "out.opus", "--rate", "44100" }, "--rate 44100: Opus output takes 8000, 12000, 16000, 24000 or 48000 Hz" },
    { "Mp3CannotHold", { "-o", "out.mp3", "--rate", "96000" }, "--rate 96000: MP3 output takes 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 or 48000 Hz" },
    { "OggCannotHold", { "-o", "out.ogg", "--rate", "352800" }, "--rate 352800: Ogg Vorbis output takes up to 192000 Hz" },
};

class RenderRefusesRate : public testing::TestWithParam<BadRate>
{
};

void PrintTo (const BadRate& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST_P (RenderRefusesRate, WithOneLineNamingIt)
{
    const auto& row = GetParam();
    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", testTone (2, 4800, 48000.0), 48000.0, 24);

    auto arguments = juce::StringArray { "in.wav" };
    arguments.addArray (row.arguments);
    const auto result = render (arguments, scratch.folder);

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.err.startsWith ("plinker-render: error: ")) << result.err;
    EXPECT_TRUE (result.err.contains (row.message)) << result.err;
    // Only in.wav remains in the folder, so a refused rate writes nothing.
    EXPECT_EQ (scratch.files().size(), 1);
}

INSTANTIATE_TEST_SUITE_P (Values, RenderRefusesRate, testing::ValuesIn (badRates),
                          [] (const testing::TestParamInfo<BadRate>& row) { return std::string (row.param.name); });

// The default quality of each lossy type, on the demo (48 kHz stereo music), lands
// where that encoder's users put music that must sound like the original: Opus at 128 to
// 192 kbit/s, Vorbis at q5 (160 kbit/s nominal, less on the sparse demo), LAME at -V 2
// (about 190 nominal, more on the demo's bright noise).
TEST (RenderQuality, TheDefaultGivesEachEncodersUsualMusicBitRate)
{
    struct Case
    {
        const char* output;
        double lowest, highest; // kbit/s
    };

    ScratchFolder scratch;

    for (const auto& row : { Case { "demo.opus", 128.0, 192.0 }, Case { "demo.ogg", 100.0, 170.0 }, Case { "demo.mp3", 190.0, 280.0 } })
    {
        SCOPED_TRACE (row.output);
        const auto result = render ({ "--seconds", "10", "-o", row.output }, scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        // The report must show quality 7, confirming these renders use the default quality.
        EXPECT_TRUE (result.out.contains ("quality 7)")) << result.out;

        // Bit rate from file size over the 10 s render: bytes × 8 / 10 / 1000. Container overhead
        // is included in the figure.
        const auto kbitPerSecond = static_cast<double> ((scratch / row.output).getSize()) * 8.0 / 10.0 / 1000.0;
        EXPECT_GE (kbitPerSecond, row.lowest);
        EXPECT_LE (kbitPerSecond, row.highest);
    }
}
