// The signal chain across the life of an instance: prepared again at another rate, and
// stages switched off and on while audio runs.
#include "AudioChecks.h"
#include "ProcessorFixture.h"

#include <cmath>

namespace
{
juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    juce::Random random (seed);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (channel, i, random.nextFloat() * 1.6f - 0.8f);

    return audio;
}

// Runs `audio` through the processor in blocks of `blockSize`, in place.
void process (KRPlinkerToyEffectAudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

void setEffectValues (KRPlinkerToyEffectAudioProcessor& processor)
{
    setPlainValue (processor, "param_toy", 60.0f);
    setPlainValue (processor, "param_bit", 40.0f);
    setPlainValue (processor, "param_filter", 15000.0f);
    setPlainValue (processor, "input", 3.0f);
    setPlainValue (processor, "mix", 80.0f);
    setPlainValue (processor, "output", -2.0f);
}

} // namespace

TEST (ChainLifecycle, PreparedAgainAtAnotherRateItSoundsLikeAFreshInstance)
{
    // 22050 Hz holds the 15 kHz cutoff down to just below 11 kHz; the second rate must not.
    for (const auto& [firstRate, secondRate] : { std::pair { 22050.0, 96000.0 }, { 96000.0, 44100.0 }, { 48000.0, 22050.0 } })
    {
        SCOPED_TRACE (juce::String (firstRate) + " Hz, then " + juce::String (secondRate) + " Hz");

        KRPlinkerToyEffectAudioProcessor live;
        setEffectValues (live);
        live.prepareToPlay (firstRate, 512);
        auto earlier = noise (2, 3000, 1);
        process (live, earlier, 512);
        live.prepareToPlay (secondRate, 512);

        KRPlinkerToyEffectAudioProcessor fresh;
        setEffectValues (fresh);
        fresh.prepareToPlay (secondRate, 512);

        auto fromLive = noise (2, 4096, 2);
        auto fromFresh = fromLive;
        process (live, fromLive, 512);
        process (fresh, fromFresh, 512);

        EXPECT_TRUE (sameSamples (fromLive, fromFresh));
    }
}

TEST (ChainLifecycle, BitStageSwitchedOffAndOnResumesItsHoldCount)
{
    // Bit 5: each taken sample is held for 17 samples (hold count 16) and rounded to a
    // multiple of 0.5. Bit 100 switches the stage off. The model below holds and rounds
    // as the stage should; an instance with the stage always off, given the model's
    // output, must then sound exactly like the instance under test.
    struct Segment
    {
        float bit;
        int length;
    };

    const Segment segments[] = { { 5.0f, 10 }, { 100.0f, 10 }, { 5.0f, 30 }, { 100.0f, 3 }, { 5.0f, 20 } };
    constexpr int holdCount = 16;

    KRPlinkerToyEffectAudioProcessor underTest;
    underTest.prepareToPlay (48000.0, 64);
    KRPlinkerToyEffectAudioProcessor stageOff;
    stageOff.prepareToPlay (48000.0, 64);

    float heldSample = 0.0f;
    int holdCounter = 0;
    juce::Random random (7);
    juce::MidiBuffer midi;

    for (const auto& segment : segments)
    {
        setPlainValue (underTest, "param_bit", segment.bit);

        juce::AudioBuffer<float> input (1, segment.length);
        juce::AudioBuffer<float> modelled (1, segment.length);

        for (int i = 0; i < segment.length; ++i)
        {
            const auto x = random.nextFloat() * 2.0f - 1.0f;
            input.setSample (0, i, x);

            if (segment.bit >= 99.9f)
            {
                modelled.setSample (0, i, x);
                continue;
            }

            if (holdCounter <= 0)
            {
                heldSample = x;
                holdCounter = holdCount;
            }
            else
            {
                --holdCounter;
            }

            modelled.setSample (0, i, std::round (heldSample * 2.0f) / 2.0f);
        }

        juce::AudioBuffer<float> stereoInput (2, segment.length);
        juce::AudioBuffer<float> stereoModelled (2, segment.length);

        for (int channel = 0; channel < 2; ++channel)
        {
            stereoInput.copyFrom (channel, 0, input, 0, 0, segment.length);
            stereoModelled.copyFrom (channel, 0, modelled, 0, 0, segment.length);
        }

        underTest.processBlock (stereoInput, midi);
        stageOff.processBlock (stereoModelled, midi);

        EXPECT_TRUE (sameSamples (stereoInput, stereoModelled)) << "segment at Bit " << segment.bit << ", " << segment.length << " samples";
    }
}

TEST (ChainLifecycle, ToyStageSwitchedOffAndOnResumesFromItsOldHistory)
{
    constexpr int blockSize = 64;

    const auto silence = [] (int numSamples) {
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.clear();
        return audio;
    };

    KRPlinkerToyEffectAudioProcessor resumed;
    resumed.prepareToPlay (48000.0, blockSize);
    setPlainValue (resumed, "param_toy", 100.0f);
    auto settling = silence (4800);
    process (resumed, settling, blockSize);

    // With silence in, Toy 100 settles at a constant: about 0.8 tanh (0.4) after the
    // -6 dB trim (the half-band stages pass DC with a gain just below 1).
    const auto settled = settling.getSample (0, 4799);
    ASSERT_NEAR (settled, 0.8f * std::tanh (0.4f) * 0.5011872f, 1e-3f);

    // Off long enough for the filter's memory of the offset to die away.
    setPlainValue (resumed, "param_toy", 0.0f);
    auto off = silence (4800);
    process (resumed, off, blockSize);
    ASSERT_LT (off.getMagnitude (0, 4000, 800), 1e-30f);

    // On again: the oversampler still holds the settled offset, so only the filter's
    // own step response lies between silence and the settled value. A cleared
    // oversampler would first have to fill its delay lines.
    setPlainValue (resumed, "param_toy", 100.0f);
    auto backOn = silence (blockSize);
    process (resumed, backOn, blockSize);

    KRPlinkerToyEffectAudioProcessor cleared;
    cleared.prepareToPlay (48000.0, blockSize);
    setPlainValue (cleared, "param_toy", 100.0f);
    auto fromCleared = silence (blockSize);
    process (cleared, fromCleared, blockSize);

    for (int i = 8; i < blockSize; ++i)
    {
        EXPECT_NEAR (backOn.getSample (0, i), settled, 2e-3f) << "sample " << i;
        EXPECT_NEAR (backOn.getSample (1, i), settled, 2e-3f) << "sample " << i;
    }

    EXPECT_GT (std::abs (fromCleared.getSample (0, 8) - settled), 0.05f) << "the cleared instance must differ, or this test shows nothing";
}
