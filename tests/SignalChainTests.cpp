/*
 * Checks the processor's audio path against an independent model and against worked numbers. Chain
 * prepares a processor for a bus layout and sample rate, sets parameters through the fixture, and
 * feeds a signal in blocks, reading channel 0 back. referenceChain rebuilds the path with plain
 * loops: input gain, a biased shaper run inside a JUCE oversampler, a hold-and-quantise stage, a
 * state-variable low-pass, a fixed wet trim, then the dry/wet mix and output gain. The
 * ChannelStates tests look at the per-channel records across layout changes, release, empty and
 * oversized blocks, sample rates and non-finite input.
 */
#include "ProcessorFixture.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
// Gain on the wet path after the low-pass; referenceChain uses the same value in double precision.
constexpr float wetTrim = 0.5011872f;

// A processor prepared like a host does, fed and read one channel at a time.
struct Chain
{
    explicit Chain (int channels = 1, int blockSize = 512, double rate = sampleRate)
    {
        // Any channel count other than 1 gives stereo; the layout is set before prepareToPlay so
        // the preparation sees it.
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor.setBusesLayout ({ { set }, { set } });
        processor.prepareToPlay (rate, blockSize);
    }

    void set (const char* id, float value) { setPlainValue (processor, id, value); }

    // Runs the signal through in blocks of the given size; every channel gets the same signal.
    std::vector<float> run (const std::vector<float>& input, int blockSize = 512)
    {
        const auto channels = processor.getTotalNumInputChannels();
        std::vector<float> output;

        // 4800 samples in blocks of 512 make nine full blocks and a last one of 192; each block
        // gets a fresh buffer of exactly its own length.
        for (size_t start = 0; start < input.size(); start += static_cast<size_t> (blockSize))
        {
            const auto length = static_cast<int> (std::min (input.size() - start, static_cast<size_t> (blockSize)));
            juce::AudioBuffer<float> buffer (channels, length);
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, input.data() + start, length);

            processor.processBlock (buffer, midi);
            // Only channel 0 is collected, since every channel was given the same input.
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
        }

        return output;
    }

    KRPlinkerToyEffectAudioProcessor processor;
    juce::MidiBuffer midi;
};

std::vector<float> constant (size_t length, float value) { return std::vector<float> (length, value); }

std::vector<float> noise (size_t length, float amplitude = 0.5f, int seed = 1)
{
    juce::Random random (seed);
    std::vector<float> samples (length);
    for (auto& s : samples)
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return samples;
}

std::vector<float> sweep (size_t length, float amplitude = 0.8f)
{
    std::vector<float> samples (length);
    double phase = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        // Exponential rise from 20 Hz toward 20 kHz at the end; phase is accumulated rather than
        // taken as frequency times time, so the wave stays continuous while the frequency changes.
        const auto frequency = 20.0 * std::pow (1000.0, static_cast<double> (i) / static_cast<double> (length));
        phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
        samples[i] = amplitude * static_cast<float> (std::sin (phase));
    }
    return samples;
}

std::vector<float> step (size_t length, size_t at, float height)
{
    std::vector<float> samples (length, 0.0f);
    // Zeros before index at, height from there on; at must not exceed length.
    std::fill (samples.begin() + static_cast<std::ptrdiff_t> (at), samples.end(), height);
    return samples;
}

//==============================================================================
// An independent model of the chain, written from its description with plain loops.
struct ReferenceLowPass
{
    // Topology-preserving-transform state-variable filter, low-pass output.
    ReferenceLowPass (double cutoff, double rate) { tune (cutoff, rate); }

    void tune (double cutoff, double rate)
    {
        // Only the coefficients change and s1 and s2 are kept, so retuning mid-signal carries on
        // from the current state. At 1000 Hz and 48 kHz, g = tan(pi/48), about 0.0655.
        g = std::tan (juce::MathConstants<double>::pi * cutoff / rate);
        // r2 is the same for every cutoff; h resolves the filter's instantaneous feedback so the
        // high output can be computed without a delay.
        r2 = 1.0 / 0.7;
        h = 1.0 / (1.0 + r2 * g + g * g);
    }

    double process (double x)
    {
        // The high output is solved from the input and both states, band and low follow from it,
        // and each state advances by twice its g-scaled input: s1 by 2g times high, s2 by 2g times
        // band.
        const auto high = h * (x - s1 * (r2 + g) - s2);
        const auto band = g * high + s1;
        s1 = g * high + band;
        const auto low = g * band + s2;
        s2 = g * band + low;
        return low;
    }

    double g = 0, r2 = 0, h = 0, s1 = 0, s2 = 0;
};

float referenceShape (float x)
{
    // The two pieces do not meet: just past 0.1 the curve gives about 0.158, while the straight
    // part reaches 0.3 at 0.1. Inside the edges the slope is 3, so 0.05 becomes 0.15.
    if (x > 0.1f || x < -0.1f)
        return static_cast<float> (0.8 * std::tanh (2.0 * static_cast<double> (x)));
    return 3.0f * x;
}

// The Bit stage with its per-block values, in single precision as the plug-in computes them.
struct ReferenceBitStage
{
    // Depth runs from 1 at Bit 5 to 16 at Bit 100, and levels is 2 to that power; hold is
    // truncated to 16 at Bit 5, 4 at Bit 75 and 1 at Bit 99.5. The stage is active only below
    // 99.9.
    explicit ReferenceBitStage (float bit)
        : active (bit < 99.9f),
          depth (((bit - 5.0f) / 95.0f) * 15.0f + 1.0f),
          levels (std::pow (2.0f, depth)),
          hold (static_cast<int> (((100.0f - bit) / 95.0f) * 15.0f + 1.0f))
    {
    }

    float process (float x)
    {
        if (! active)
            return x;

        // A new sample is taken only once the counter has run out, then held for hold more
        // samples, so each take lasts hold + 1 samples: 17 at Bit 5, 5 at Bit 75.
        if (counter <= 0)
        {
            held = x;
            counter = hold;
        }
        else
        {
            --counter;
        }

        // Rounds to a grid of 1/levels: at Bit 5 levels is 2, so 0.3 becomes round(0.6)/2 = 0.5
        // and 0.2 becomes 0. Depth of 15.9 and above, as at Bit 99.5 (about 15.92), passes the
        // held value unrounded.
        return depth < 15.9f ? std::round (held * levels) / levels : held;
    }

    bool active;
    float depth, levels;
    int hold;
    float held = 0.0f;
    int counter = 0;
};

struct ReferenceSettings
{
    // The case tables fill these fields in this order: toy, bit, filter, input, mix, output.
    float toy = 0.0f, bit = 100.0f, filter = 18000.0f, inputDb = 0.0f, mix = 100.0f, outputDb = 0.0f;
};

std::vector<float> referenceChain (const std::vector<float>& input, const ReferenceSettings& s, int blockSize = 512)
{
    // The shaper's edge at +-0.1 turns one rounding step of the gain into an audible
    // difference, so the gain is the framework's own single-precision conversion.
    const auto inputGain = juce::Decibels::decibelsToGain (s.inputDb);
    // The output gain is computed in double; only the input gain has to match the float rounding
    // of the framework conversion.
    const auto outputGain = std::pow (10.0, s.outputDb / 20.0);
    const auto m = s.mix / 100.0;
    // Bias is -0.2 at Toy 0, 0 at Toy 50 and +0.2 at Toy 100; Toy 40 gives (0.32 - 0.4) * 0.5 =
    // -0.04.
    const auto bias = (0.8f * (s.toy / 100.0f) - 0.4f) * 0.5f;

    // The oversampler is the one piece taken from the framework: its filter design is its own.
    juce::dsp::Oversampling<float> oversampler (1, 4, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    oversampler.initProcessing (static_cast<size_t> (blockSize));

    ReferenceBitStage bitStage (s.bit);
    ReferenceLowPass lowPass (s.filter, sampleRate);
    std::vector<float> output (input.size());
    std::vector<float> block (static_cast<size_t> (blockSize));
    std::vector<float> dry (static_cast<size_t> (blockSize));

    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (blockSize))
    {
        const auto length = std::min (input.size() - start, static_cast<size_t> (blockSize));

        // dry keeps the signal after the input gain only; block is then shaped in place.
        for (size_t i = 0; i < length; ++i)
            dry[i] = block[i] = input[start + i] * inputGain;

        // The shaper runs only above Toy 0.1, so Toy 0.1 leaves the signal untouched and Toy 0.2
        // already shapes; the oversampler's state advances only in blocks where it runs.
        if (s.toy / 100.0f > 0.001f)
        {
            float* channels[] = { block.data() };
            juce::dsp::AudioBlock<float> audio (channels, 1, length);
            auto up = oversampler.processSamplesUp (audio);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                up.setSample (0, static_cast<int> (i), referenceShape (up.getSample (0, static_cast<int> (i)) + bias));
            oversampler.processSamplesDown (audio);
        }

        for (size_t i = 0; i < length; ++i)
        {
            // Per sample, the order is hold-and-quantise, low-pass, then trim. Mix 0 leaves only
            // the dry signal times the output gain, and mix 100 leaves only the wet.
            const auto wet = 0.5011872336272722 * lowPass.process (bitStage.process (block[i]));
            output[start + i] = static_cast<float> (outputGain * (m * wet + (1.0 - m) * dry[i]));
        }
    }

    return output;
}

double maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ (a.size(), b.size());
    double difference = 0.0;
    // Largest absolute sample difference over the shorter length; a length mismatch is reported,
    // but the overlap is still measured.
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        difference = std::max (difference, std::abs (static_cast<double> (a[i]) - b[i]));
    return difference;
}

bool allFinite (const std::vector<float>& samples)
{
    return std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); });
}
} // namespace

//==============================================================================
TEST (SignalChain, MatchesTheReferenceModel)
{
    struct Case
    {
        const char* name;
        ReferenceSettings settings;
    };

    // Each case runs a fresh Chain on three seconds of noise and three seconds of a sweep; the bit
    // cases sit on both sides of the 15.9 quantising edge and of the 99.9 switch-off.
    const Case cases[] = {
        { "defaults", {} },
        { "filter 1 kHz", { 0, 100, 1000, 0, 100, 0 } },
        { "toy 60", { 60, 100, 18000, 0, 100, 0 } },
        { "toy 100, hot input", { 100, 100, 18000, 12, 100, 0 } },
        { "toy 20, half mix", { 20, 100, 18000, 0, 50, 0 } },
        { "bit 5", { 0, 5, 18000, 0, 100, 0 } },
        { "bit 50", { 0, 50, 18000, 0, 100, 0 } },
        { "bit 93.7", { 0, 93.7f, 18000, 0, 100, 0 } },
        { "bit 99.5", { 0, 99.5f, 18000, 0, 100, 0 } },
        { "bit 99.9", { 0, 99.9f, 18000, 0, 100, 0 } },
        { "everything", { 70, 30, 2500, -6, 80, 6 } },
    };

    const auto signals = { std::pair { "noise", noise (3 * 48000) }, std::pair { "sweep", sweep (3 * 48000) } };

    for (const auto& c : cases)
    {
        for (const auto& [signalName, signal] : signals)
        {
            SCOPED_TRACE (std::string (c.name) + " on " + signalName);
            Chain chain;
            const auto& s = c.settings;
            // Settings go in through the host-facing parameters, after preparation and before any
            // audio.
            chain.set ("param_toy", s.toy);
            chain.set ("param_bit", s.bit);
            chain.set ("param_filter", s.filter);
            chain.set ("input", s.inputDb);
            chain.set ("mix", s.mix);
            chain.set ("output", s.outputDb);

            const auto difference = maxDifference (chain.run (signal), referenceChain (signal, s));
            // Float against double filtering, and a rare quantiser step rounded the other way.
            EXPECT_LT (difference, 1e-4);
        }
    }
}

TEST (SignalChain, DefaultsAreTheInputLowPassedAndTrimmed)
{
    // A low note passes the 18 kHz low-pass essentially unchanged: only the trim remains.
    Chain chain;
    // Toy 0 and Bit 100 leave both stages off; after 4800 samples of a constant, the 18 kHz
    // low-pass has unit gain, so only the trim is left.
    const auto output = chain.run (constant (4800, 0.8f));
    EXPECT_NEAR (output.back(), 0.8f * wetTrim, 1e-6f);
}

TEST (SignalChain, MixZeroIsTheDryInputThroughBothGainsExactly)
{
    Chain chain;
    chain.set ("mix", 0.0f);
    chain.set ("param_toy", 100.0f);
    chain.set ("param_bit", 5.0f);
    chain.set ("input", 6.0f);
    chain.set ("output", -24.0f);

    const auto input = noise (2048);
    const auto output = chain.run (input);
    const auto inputGain = juce::Decibels::decibelsToGain (6.0f);
    const auto outputGain = juce::Decibels::decibelsToGain (-24.0f);

    EXPECT_NEAR (inputGain, 1.9952623f, 1e-6f);
    EXPECT_NEAR (outputGain, 0.0630957f, 1e-7f);

    // Exact equality: the dry path must give the same float as input times inputGain, then times
    // outputGain.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (output[i], input[i] * inputGain * outputGain) << i;
}

TEST (SignalChain, SilentInputSettlesToTheToyBias)
{
    struct Case
    {
        float toy;
        float settled;
    };

    // Toy 0.1 is at the switch-off edge and Toy 50 has no bias, so both stay exactly silent. The
    // others settle at the trim times shape(bias); for Toy 40 that is 3 × -0.04 × 0.5011872 ≈
    // -0.06014.
    const Case cases[] = {
        { 0.1f, 0.0f },                                  // off: silence stays silence
        { 0.2f, -0.8f * std::tanh (0.3984f) * wetTrim }, // on: bias -0.1992 lands on the curve
        { 40.0f, -0.06014f },                            // bias -0.04, linear part
        { 50.0f, 0.0f },                                 // no bias
        { 100.0f, 0.15209f },                            // bias +0.2, curve part
    };

    for (const auto& c : cases)
    {
        Chain chain;
        chain.set ("param_toy", c.toy);
        const auto output = chain.run (constant (48000, 0.0f));
        // The half-band filters pass DC with a small ripple, so the offsets are close, not exact.
        EXPECT_NEAR (output.back(), c.settled, 1e-3f) << "Toy " << c.toy;

        // Where silence is expected every sample is checked, not only the last, so no transient
        // from the oversampler is allowed.
        if (juce::exactlyEqual (c.settled, 0.0f))
        {
            EXPECT_TRUE (std::all_of (output.begin(), output.end(), [] (float s) { return juce::exactlyEqual (s, 0.0f); })) << "Toy " << c.toy;
        }
    }
}

TEST (SignalChain, BitStageHoldsAndQuantises)
{
    struct Case
    {
        float bit;
        size_t stepAt;
        float height;
        size_t firstChange; // first output sample that can see the step
        float settled;      // held and quantised height after the trim
    };

    // With the step at 1, the take at sample 0 holds 0, so the step is first seen at the next
    // take: sample 17 at Bit 5. At Bit 99.5 the take falls at 2 whether the step starts at 1 or 2;
    // with the stage off the step shows at 1.
    const Case cases[] = {
        { 5.0f, 1, 0.3f, 17, 0.5f * wetTrim }, // 17 samples per take, steps of 0.5
        { 5.0f, 1, 0.2f, 17, 0.0f },           // rounds down to 0
        { 75.0f, 1, 0.3f, 5, 0.3f * wetTrim }, // 5 samples per take, fine steps
        { 99.5f, 1, 0.3f, 2, 0.3f * wetTrim }, // pairs, no quantising
        { 99.5f, 2, 0.3f, 2, 0.3f * wetTrim },
        { 99.9f, 1, 0.3f, 1, 0.3f * wetTrim }, // stage off
    };

    for (const auto& c : cases)
    {
        // Blocks of 3 put takes in the middle of blocks, so the hold counter must carry over block
        // boundaries unchanged.
        for (int blockSize : { 3, 512 })
        {
            SCOPED_TRACE ("Bit " + std::to_string (c.bit) + ", step at " + std::to_string (c.stepAt) + ", blocks of " + std::to_string (blockSize));
            Chain chain;
            chain.set ("param_bit", c.bit);
            const auto output = chain.run (step (4800, c.stepAt, c.height), blockSize);

            for (size_t i = 0; i < c.firstChange; ++i)
                EXPECT_EQ (output[i], 0.0f) << i;
            if (! juce::exactlyEqual (c.settled, 0.0f))
            {
                EXPECT_NE (output[c.firstChange], 0.0f);
            }
            EXPECT_NEAR (output.back(), c.settled, 1e-4f);
        }
    }
}

TEST (SignalChain, GainsChangeInOneStep)
{
    Chain chain;
    chain.set ("mix", 0.0f);
    const auto input = constant (256, 0.25f);
    // A first run settles the processor at 0 dB before any gain is changed.
    chain.run (input);

    const std::tuple<const char*, float, float> cases[] = {
        { "input", 6.0f, 1.9952623f },
        { "input", 0.0f, 1.0f },
        { "output", -24.0f, 0.0630957f },
        { "output", 24.0f, 15.848932f },
    };

    for (const auto& [id, decibels, gain] : cases)
    {
        // Both gains are reset before each case, so only one differs from 0 dB; every sample of
        // the next run, the first included, must already show the new gain within a relative 1e-6,
        // so a ramp would fail.
        chain.set ("input", 0.0f);
        chain.set ("output", 0.0f);
        chain.set (id, decibels);
        const auto output = chain.run (input);
        for (auto s : output)
            ASSERT_NEAR (s / 0.25f, gain, gain * 1e-6f) << id << " " << decibels;
    }
}

TEST (SignalChain, FilterRetuneKeepsTheFilterRinging)
{
    Chain chain;
    const auto input = noise (4096);
    const auto first = chain.run ({ input.begin(), input.begin() + 2048 });
    chain.set ("param_filter", 500.0f);
    const auto second = chain.run ({ input.begin() + 2048, input.end() });

    // The reference retunes at sample 2048 without clearing its states; Toy 0 and Bit 100 leave
    // only the low-pass and the trim in the processor's path.
    ReferenceLowPass lowPass (18000.0, sampleRate);
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (i == 2048)
            lowPass.tune (500.0, sampleRate);
        const auto expected = wetTrim * lowPass.process (input[i]);
        const auto actual = i < 2048 ? first[i] : second[i - 2048];
        ASSERT_NEAR (actual, expected, 2e-5) << i;
    }
}

//==============================================================================
TEST (ChannelStates, FollowTheInputChannelCount)
{
    KRPlinkerToyEffectAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    processor.prepareToPlay (sampleRate, 256);
    // The default layout gives two records before any layout is set.
    EXPECT_EQ (processor.channelStates.size(), 2u);
    auto* firstOversampler = processor.channelStates[0].oversampler.get();

    processor.setBusesLayout ({ { mono }, { mono } });
    processor.prepareToPlay (sampleRate, 256);
    EXPECT_EQ (processor.channelStates.size(), 1u);
    // Shrinking to mono keeps the first record and its oversampler; growing again must give the
    // new second record an oversampler.
    EXPECT_EQ (processor.channelStates[0].oversampler.get(), firstOversampler) << "records are kept, not rebuilt";

    processor.setBusesLayout ({ { stereo }, { stereo } });
    processor.prepareToPlay (sampleRate, 256);
    EXPECT_EQ (processor.channelStates.size(), 2u);
    EXPECT_NE (processor.channelStates[1].oversampler.get(), nullptr);
}

TEST (ChannelStates, AfterALayoutChangeWithoutPreparingAudioPassesUnchanged)
{
    Chain chain (2);
    // The layout changes to mono without prepareToPlay; run now feeds one channel, and the output
    // must equal the input bit for bit, untrimmed.
    chain.processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });

    const auto input = noise (512);
    EXPECT_EQ (chain.run (input), input);
}

TEST (ChannelStates, ReleaseThenProcessStartsFromClearedState)
{
    const auto input = noise (2048);

    Chain used;
    used.set ("param_toy", 80.0f);
    used.set ("param_bit", 40.0f);
    used.run (noise (5000, 0.9f, 7));
    // Released after audio with both stages on; the next run, without a new preparation, must
    // equal a fresh chain's output exactly, so all held, counted and filtered values must be
    // cleared.
    used.processor.releaseResources();

    Chain fresh;
    fresh.set ("param_toy", 80.0f);
    fresh.set ("param_bit", 40.0f);

    EXPECT_EQ (used.run (input), fresh.run (input));
}

TEST (ChannelStates, ZeroLengthBlockChangesNothing)
{
    Chain chain (2);
    juce::AudioBuffer<float> empty (2, 0);
    // A zero-length buffer must not advance any state: afterwards the chain behaves exactly like
    // an untouched one.
    chain.processor.processBlock (empty, chain.midi);

    const auto input = noise (1024);
    Chain fresh (2);
    EXPECT_EQ (chain.run (input), fresh.run (input));
}

TEST (ChannelStates, BlocksLongerThanPreparedMatchALargerPreparation)
{
    const auto input = noise (8192);
    const auto render = [&input] (int preparedBlock, int hostBlock) {
        Chain chain (2, preparedBlock);
        chain.set ("param_toy", 70.0f);
        chain.set ("param_bit", 60.0f);
        chain.set ("mix", 70.0f);
        return chain.run (input, hostBlock);
    };

    // One chain is prepared for 64 but fed 4096-sample blocks, another is prepared for and fed
    // 97-sample blocks; both must equal the 4096/4096 render sample for sample.
    const auto reference = render (4096, 4096);
    EXPECT_EQ (render (64, 4096), reference) << "blocks longer than prepared";
    EXPECT_EQ (render (97, 97), reference) << "another host block size";
}

TEST (ChannelStates, StayFiniteAtEverySampleRate)
{
    for (double rate : { 8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        Chain chain (2, 512, rate);
        chain.set ("param_toy", 30.0f);
        chain.set ("param_bit", 80.0f);
        // Half a second of full-scale noise at each rate; the output must be finite and peak below
        // 2.
        const auto output = chain.run (noise (static_cast<size_t> (rate / 2), 1.0f));
        EXPECT_TRUE (allFinite (output)) << rate;
        EXPECT_LT (*std::max_element (output.begin(), output.end()), 2.0f) << rate;
    }

    EXPECT_EQ (KRPlinkerToyEffectAudioProcessor::limitCutoff (18000.0f, 44100.0), 18000.0f);
    // limitCutoff leaves 18 kHz alone at 44.1 kHz but pulls it below 16 kHz, half of 32 kHz.
    EXPECT_LT (KRPlinkerToyEffectAudioProcessor::limitCutoff (18000.0f, 32000.0), 16000.0f);
}

TEST (ChannelStates, RecoverFromNonFiniteInputByTheNextBlock)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        for (float toy : { 0.0f, 60.0f })
        {
            Chain chain;
            chain.set ("param_toy", toy);
            chain.set ("param_bit", 30.0f);
            auto spoiled = noise (512);
            // One bad sample at index 100, with the shaper off and on; that block may be spoiled,
            // but the next one must be finite throughout.
            spoiled[100] = bad;
            chain.run (spoiled);

            EXPECT_TRUE (allFinite (chain.run (noise (512)))) << bad << " with Toy " << toy;
        }
    }
}
