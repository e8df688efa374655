// The processor's output against the chain as first written (tests/reference), bit for bit,
// on every instruction-set path this processor has.
#include "CpuPaths.h"
#include "ProcessorFixture.h"
#include "ReferenceChain.h"
#include "dsp/RoundHalfAway.h"
#include "dsp/ToyKernelChoice.h"
#include "dsp/ToyOversampler.h"

#include <cstdlib>
#include <cstring>

namespace
{
using Values = ReferenceChain::Values;

// Names in the order the kernel choice offers them; the tests below take the first as the
// baseline.
std::vector<std::string> availablePaths()
{
    std::vector<std::string> names;
    for (int i = 0; i < plinker::numAvailableToyKernelPaths(); ++i)
        names.push_back (plinker::availableToyKernelPath (i).name);
    return names;
}

// Makes the processors prepared inside the scope take the named path.
struct ScopedPath
{
    // The current choice is saved first; an unknown name fails the test, but the destructor still
    // restores the previous one.
    explicit ScopedPath (const std::string& name) : previous (plinker::chosenToyKernelPath().name)
    {
        EXPECT_TRUE (plinker::chooseToyKernelPath (name.c_str())) << name;
    }

    ~ScopedPath() { plinker::chooseToyKernelPath (previous.c_str()); }

    std::string previous;
};

// Noise, loud noise and sine sweeps one after the other: both sides of the shaper's jump,
// the tanh part, and every frequency up to the top of the band.
std::vector<float> testSignal (size_t length, double sampleRate, int seed)
{
    std::vector<float> samples (length);
    juce::Random random (seed);
    double phase = 0.0;

    for (size_t i = 0; i < length; ++i)
    {
        // part picks the quarter and position runs from 0 to 1 within it: with length 24000,
        // sample 6000 begins the loud noise (part 1, position 0).
        const auto part = (4 * i) / length;
        const auto position = static_cast<double> ((4 * i) % length) / static_cast<double> (length);

        if (part == 0)
            samples[i] = 0.5f * (2.0f * random.nextFloat() - 1.0f);
        else if (part == 1)
            samples[i] = 2.0f * (2.0f * random.nextFloat() - 1.0f);
        else
        {
            // Exponential sweep from 20 Hz toward half the rate: at 48 kHz and position 0.5 it is
            // 20 times the square root of 1200, about 693 Hz.
            const auto frequency = 20.0 * std::pow (sampleRate / 2.0 / 20.0, position);
            // Phase accumulates instead of being recomputed, so the sweep stays continuous, and
            // the fourth quarter carries on from the third's phase.
            phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
            // The first sweep is loud, the second quiet.
            samples[i] = (part == 2 ? 0.9f : 0.12f) * static_cast<float> (std::sin (phase));
        }
    }

    return samples;
}

// The processor and the reference, driven side by side.
struct SideBySide
{
    SideBySide (double rate, int channels, int blockSize)
    {
        // The layout is set before prepare, so both sides work with the same channel count.
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor.setBusesLayout ({ { set }, { set } });
        prepare (rate, blockSize);
    }

    void prepare (double rate, int blockSize)
    {
        processor.prepareToPlay (rate, blockSize);
        // The reference starts from the processor's channel count and its current values.
        reference.prepare (rate, blockSize, processor.getTotalNumInputChannels(), cachedValues());
    }

    void release()
    {
        processor.releaseResources();
        reference.release();
    }

    void set (const Values& v)
    {
        setPlainValue (processor, "param_toy", v.toy);
        setPlainValue (processor, "param_bit", v.bit);
        setPlainValue (processor, "param_filter", v.filter);
        setPlainValue (processor, "input", v.input);
        setPlainValue (processor, "mix", v.mix);
        setPlainValue (processor, "output", v.output);
        // The reference gets what the processor read back: values snapped to the parameter grid.
        reference.setValues (cachedValues());
    }

    // Reads the values the processor holds, in the order of the Values fields.
    Values cachedValues() const
    {
        return { processor.toyValue, processor.bitcrushValue, processor.filterValue,
                 processor.inputValue, processor.mixValue, processor.outputValue };
    }

    // Runs one block through both; true when the outputs are the same bits.
    bool runBlock (const std::vector<float>& signal, size_t start, int length)
    {
        const auto channels = processor.getTotalNumInputChannels();
        juce::AudioBuffer<float> ours (channels, length), theirs (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
            {
                // The second channel hears the signal reversed in sign and a little later.
                const auto index = (start + static_cast<size_t> (i) + static_cast<size_t> (7 * c)) % signal.size();
                // Indices wrap around the signal: start 23997 of 24000, sample 5 of the second
                // channel reads (23997 + 5 + 7) mod 24000 = 9.
                ours.setSample (c, i, c == 0 ? signal[index] : -signal[index]);
            }

        // Both get the same input before either processes, since processing overwrites the buffer.
        theirs.makeCopyOf (ours);
        processor.processBlock (ours, midi);
        reference.process (theirs);

        // memcmp compares bits, so 0 against -0, or two NaNs, count as differing.
        for (int c = 0; c < channels; ++c)
            if (std::memcmp (ours.getReadPointer (c), theirs.getReadPointer (c), sizeof (float) * static_cast<size_t> (length)) != 0)
                return false;

        return true;
    }

    // Runs the whole signal in blocks of one size; returns the first differing block or -1.
    int run (const std::vector<float>& signal, int blockSize)
    {
        int block = 0;
        // State carries from block to block. The last block may be shorter: 24000 samples in
        // blocks of 512 give 46 full blocks and one of 448.
        for (size_t start = 0; start < signal.size(); start += static_cast<size_t> (blockSize), ++block)
            if (! runBlock (signal, start, static_cast<int> (std::min (static_cast<size_t> (blockSize), signal.size() - start))))
                return block;
        return -1;
    }

    KRPlinkerToyEffectAudioProcessor processor;
    ReferenceChain reference;
    juce::MidiBuffer midi;
};

struct NamedValues
{
    const char* name;
    Values values;
};

// The setting tables of the signal chain tests, and the edges of each stage.
const NamedValues settingTable[] = {
    { "defaults", {} },
    { "filter 1 kHz", { 0, 100, 1000, 0, 100, 0 } },
    { "toy 0.2", { 0.2f, 100, 18000, 0, 100, 0 } },
    { "toy 50", { 50, 100, 18000, 0, 100, 0 } },
    { "toy 60", { 60, 100, 18000, 0, 100, 0 } },
    { "toy 100, hot input", { 100, 100, 18000, 12, 100, 0 } },
    { "toy 20, half mix", { 20, 100, 18000, 0, 50, 0 } },
    { "bit 5", { 0, 5, 18000, 0, 100, 0 } },
    { "bit 50", { 0, 50, 18000, 0, 100, 0 } },
    { "bit 93.7", { 0, 93.7f, 18000, 0, 100, 0 } },
    { "bit 99.5", { 0, 99.5f, 18000, 0, 100, 0 } },
    { "bit 99.9", { 0, 99.9f, 18000, 0, 100, 0 } },
    { "mix 0 with everything", { 100, 5, 100, 24, 0, -24 } },
    { "everything", { 70, 30, 2500, -6, 80, 6 } },
    { "everything, loud", { 35, 60, 8000, 24, 30, 24 } },
};
} // namespace

//==============================================================================
TEST (ChainExactness, EveryPathEveryRateAndLayoutMatchesTheReference)
{
    for (const auto& path : availablePaths())
    {
        ScopedPath scopedPath (path);

        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            // Half a second of signal at each rate.
            const auto signal = testSignal (static_cast<size_t> (rate / 2), rate, 3);

            for (int channels : { 1, 2 })
            {
                for (const auto& row : settingTable)
                {
                    // A fresh pair for each row, so no state carries between settings.
                    SideBySide chains (rate, channels, 512);
                    chains.set (row.values);
                    EXPECT_EQ (chains.run (signal, 512), -1) << path << ", " << rate << " Hz, " << channels << " channels, " << row.name;
                    // The first channel's oversampler must report the chosen path, so the match
                    // was made on that path.
                    EXPECT_STREQ (chains.processor.channelStates[0].oversampler->getPathName(), path.c_str());
                }
            }
        }
    }
}

TEST (ChainExactness, EveryBlockSizeMatchesTheReference)
{
    struct Case
    {
        int preparedBlock, hostBlock;
    };

    // The block sizes the chain tests use, host blocks longer than prepared, and sizes
    // that leave every vector width a remainder.
    const Case cases[] = { { 1, 1 }, { 3, 3 }, { 64, 64 }, { 97, 97 }, { 64, 4096 }, { 4096, 4096 }, { 512, 1000 }, { 33, 17 } };
    const auto signal = testSignal (24000, 48000.0, 11);

    for (const auto& path : availablePaths())
    {
        ScopedPath scopedPath (path);

        for (const auto& c : cases)
        {
            SideBySide chains (48000.0, 2, c.preparedBlock);
            // One setting with every stage active.
            chains.set ({ 70, 60, 4000, 3, 70, -3 });
            // hostBlock may exceed preparedBlock, as in 64 against 4096.
            EXPECT_EQ (chains.run (signal, c.hostBlock), -1) << path << ", prepared " << c.preparedBlock << ", blocks of " << c.hostBlock;
        }
    }
}

TEST (ChainExactness, ParameterChangesStageSwitchesAndPreparationsMidStream)
{
    const auto signal = testSignal (96000, 48000.0, 5);

    for (const auto& path : availablePaths())
    {
        ScopedPath scopedPath (path);
        SideBySide chains (48000.0, 2, 256);
        juce::Random random (17);
        size_t position = 0;

        for (int block = 0; block < 600; ++block)
        {
            // Every stage goes off and on again, across its own threshold.
            Values v;
            v.toy = random.nextBool() ? 0.1f : (random.nextBool() ? 0.2f : 100.0f * random.nextFloat());
            v.bit = random.nextBool() ? 99.9f : 5.0f + 95.0f * random.nextFloat();
            v.filter = 100.0f + 17900.0f * random.nextFloat();
            v.input = -24.0f + 48.0f * random.nextFloat();
            v.mix = random.nextBool() ? 100.0f : 100.0f * random.nextFloat();
            v.output = -24.0f + 48.0f * random.nextFloat();
            chains.set (v);

            // After release, the next blocks run unprepared until block 300, and they must still
            // match.
            if (block == 200)
                chains.release();
            if (block == 300)
                chains.prepare (96000.0, 100);
            if (block == 450)
                chains.prepare (44100.0, 512);

            const auto length = 1 + random.nextInt (700);
            // ASSERT ends this test at the first differing block.
            ASSERT_TRUE (chains.runBlock (signal, position, length)) << path << ", block " << block << " of " << length << " samples";
            position = (position + static_cast<size_t> (length)) % signal.size();
        }
    }
}

TEST (ChainExactness, NonFiniteInputResetsLikeTheReference)
{
    auto signal = testSignal (8192, 48000.0, 9);
    // One NaN and one infinity in different blocks: 1000 falls in the second block of 512, 5000 in
    // the tenth.
    signal[1000] = std::numeric_limits<float>::quiet_NaN();
    signal[5000] = std::numeric_limits<float>::infinity();

    for (const auto& path : availablePaths())
    {
        ScopedPath scopedPath (path);
        SideBySide chains (48000.0, 1, 512);
        chains.set ({ 60, 30, 18000, 0, 100, 0 });

        // 8192 is exactly 16 blocks of 512, so copyFrom never reads past the end.
        for (size_t start = 0; start < signal.size(); start += 512)
        {
            juce::AudioBuffer<float> ours (1, 512), theirs (1, 512);
            ours.copyFrom (0, 0, signal.data() + start, 512);
            theirs.makeCopyOf (ours);
            chains.processor.processBlock (ours, chains.midi);
            chains.reference.process (theirs);

            for (int i = 0; i < 512; ++i)
            {
                const auto a = ours.getSample (0, i), b = theirs.getSample (0, i);
                // Two NaNs match whatever their payloads; every other sample must match bit for
                // bit.
                ASSERT_TRUE ((std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (float)) == 0) << path << " at " << start + static_cast<size_t> (i);
            }
        }
    }
}

//==============================================================================
TEST (RoundHalfAway, GivesTheBitsOfStdRound)
{
    // Compares bits, so a result of 0 where std::round gives -0 fails.
    const auto same = [] (float x) {
        const auto ours = plinker::roundHalfAway (x), theirs = std::round (x);
        return std::memcmp (&ours, &theirs, sizeof (float)) == 0;
    };

    // Every float within 32 steps of each half and each whole number the quantiser meets
    // at full scale and twice that (65536 levels at most), both signs.
    for (int k = 0; k <= 2 * 65536; ++k)
    {
        // Each centre is tried both as k and as k + 0.5.
        for (const auto centre : { static_cast<float> (k), static_cast<float> (k) + 0.5f })
        {
            for (const auto sign : { 1.0f, -1.0f })
            {
                auto x = sign * centre;
                // x starts 32 floats below the centre; the 64 floats checked from there are the 32
                // below it, the centre and the 31 above it.
                for (int step = 0; step < 32; ++step)
                    x = std::nextafter (x, -std::numeric_limits<float>::infinity());
                for (int step = 0; step < 64; ++step, x = std::nextafter (x, std::numeric_limits<float>::infinity()))
                    ASSERT_TRUE (same (x)) << x;
            }
        }
    }

    juce::Random random (23);
    // Ten million random bit patterns, including NaNs, infinities and subnormals; NaN passes when
    // both sides give NaN.
    for (int i = 0; i < 10000000; ++i)
    {
        const auto bits = static_cast<juce::uint32> (random.nextInt());
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        ASSERT_TRUE (same (x) || (std::isnan (x) && std::isnan (plinker::roundHalfAway (x)))) << x;
    }

    // 0.49999997 is the largest float below 0.5, where adding 0.5 gives exactly 1; 8388607.5 is
    // the largest float with a half; from 8388608 (2 to the 23rd) upward every float is a whole
    // number.
    for (const auto x : { 0.0f, -0.0f, 0.49999997f, -0.49999997f, 8388607.5f, -8388607.5f, 8388608.0f,
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::max() })
        EXPECT_TRUE (same (x)) << x;
}

TEST (ToyOversampler, HasTheLatencyOfTheFrameworksOversampler)
{
    // Four stages of 2x (16x overall) with equiripple half-band FIR filters, maximum quality and
    // the latency not rounded to whole samples, hence a fractional value.
    juce::dsp::Oversampling<float> theirs (1, 4, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    plinker::ToyOversampler ours;
    EXPECT_EQ (ours.getLatencyInSamples(), theirs.getLatencyInSamples());
    // Pinned as a number too, since equal latencies alone would still pass if both changed.
    EXPECT_NEAR (ours.getLatencyInSamples(), 66.125f, 1e-4f);
}

TEST (ToyKernelChoice, EveryNameChoosesItsPathWhenTheProcessorHasIt)
{
    const auto available = availablePaths();
    ASSERT_FALSE (available.empty());

    for (const auto* name : { "sse2", "avx2", "avx512", "portable" })
    {
        // Restores whatever was chosen before each name is tried.
        const ScopedPath restore (plinker::chosenToyKernelPath().name);
        const auto has = std::find (available.begin(), available.end(), name) != available.end();

        if (std::strcmp (name, "portable") == 0)
        {
            // The portable path is the baseline build, whatever the processor calls it.
            EXPECT_TRUE (plinker::chooseToyKernelPath (name));
            // The first available name is the baseline.
            EXPECT_EQ (plinker::chosenToyKernelPath().name, available.front());
        }
        else
        {
            // A name is accepted exactly when the processor can run that path.
            EXPECT_EQ (plinker::chooseToyKernelPath (name), has) << name;
            if (has)
            {
                EXPECT_STREQ (plinker::chosenToyKernelPath().name, name);
            }
        }
    }

    // An unknown name is refused.
    EXPECT_FALSE (plinker::chooseToyKernelPath ("no such path"));
}

TEST (ToyKernelChoice, OffersEveryPathTheCpuCanRun)
{
    // The same names in the same order.
    EXPECT_EQ (availablePaths(), pathsTheCpuCanRun());
}

// Run by ctest with PLINKER_SIMD set to each name, and unset: then the fastest path the
// CPU can run is taken.
TEST (ToyKernelChoice, FollowsTheEnvironment)
{
    const auto cpuPaths = pathsTheCpuCanRun();
    const auto* forced = std::getenv ("PLINKER_SIMD");
    const std::string chosen = plinker::chosenToyKernelPath().name;

    // cpuPaths runs from the baseline first to the fastest last.
    if (forced == nullptr)
        EXPECT_EQ (chosen, cpuPaths.back());
    else if (std::strcmp (forced, "portable") == 0)
        EXPECT_EQ (chosen, cpuPaths.front());
    else if (std::find (cpuPaths.begin(), cpuPaths.end(), forced) != cpuPaths.end())
        EXPECT_EQ (chosen, forced);
    else
        EXPECT_EQ (chosen, cpuPaths.back()) << "a path the CPU lacks is ignored";
}
