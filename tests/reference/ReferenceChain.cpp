/*
 * Runs the effect as a plain stage-by-stage chain on each channel: input gain, an optional
 * oversampled waveshaper, sample-and-hold with quantising, a low-pass filter, a fixed -6 dB wet
 * gain, a dry/wet mix, then output gain. prepare sizes the per-channel state and must come before
 * process. setValues stores the parameters, and makeBlockSettings turns them into the numbers one
 * process call uses. process cuts the buffer into pieces no longer than the prepared block size
 * and runs every channel over each piece, all channels sharing one dry scratch buffer.
 */
#include "ReferenceChain.h"

#include "SeparateRoundingTanh.h"

#include <cmath>

// Oversampling factor 4 means 2^4 = 16 times the rate. The oversampler is held by pointer so
// Channel can be moved inside the vector.
ReferenceChain::Channel::Channel()
    : oversampler (std::make_unique<juce::dsp::Oversampling<float>> (1, 4, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false))
{
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    filter.setResonance (0.7f);
    wetGain.setGainDecibels (-6.0f);
}

void ReferenceChain::prepare (double newSampleRate, int maximumBlockSize, int numChannels, const Values& values)
{
    sampleRate = newSampleRate;
    // At least 1, so the block loop in process always advances.
    blockSize = std::max (1, maximumBlockSize);
    channels.resize (static_cast<size_t> (numChannels));
    dryCopy.setSize (1, blockSize);

    // The spec is mono because each Channel's filter and gains see one channel at a time.
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (blockSize), 1 };

    for (auto& channel : channels)
    {
        channel.oversampler->initProcessing (static_cast<size_t> (blockSize));
        channel.filter.prepare (spec);
        channel.filter.reset();
        channel.inputGain.prepare (spec);
        channel.outputGain.prepare (spec);
        channel.wetGain.prepare (spec);
        channel.heldSample = 0.0f;
        channel.holdCounter = 0;
    }

    // Called last so the cutoff clamp uses the new sample rate and any channels just added get
    // their gains and cutoff.
    setValues (values);
}

void ReferenceChain::release()
{
    for (auto& channel : channels)
    {
        channel.oversampler->reset();
        channel.filter.reset();
        channel.inputGain.reset();
        channel.outputGain.reset();
        channel.wetGain.reset();
        channel.heldSample = 0.0f;
        channel.holdCounter = 0;
    }
}

void ReferenceChain::setValues (const Values& values)
{
    current = values;
    // The cutoff is kept below 0.49 of the rate: 18000 Hz passes at 48 kHz, where the limit is
    // 23520 Hz, but becomes 10804.5 Hz at 22050 Hz.
    const auto cutoff = std::min (values.filter, static_cast<float> (sampleRate * 0.49));

    for (auto& channel : channels)
    {
        channel.filter.setCutoffFrequency (cutoff);
        channel.filter.setResonance (0.7f);
        channel.inputGain.setGainDecibels (values.input);
        channel.outputGain.setGainDecibels (values.output);
    }
}

ReferenceChain::BlockSettings ReferenceChain::makeBlockSettings() const
{
    const float toy = current.toy;
    const float bit = current.bit;

    const float m = current.mix / 100.0f;
    const float t = toy / 100.0f;
    // Toy 0 gives a bias of -0.2, toy 50 gives 0 and toy 100 gives 0.2.
    const float bias = (0.8f * t - 0.4f) * 0.5f;
    // Bit 5 gives b = 1, or 2 levels, and bit 100 gives 16 bits, while holdCount runs the other
    // way, from 16 down to 1. For bit 40, b ≈ 6.53, levels ≈ 92.2 and holdCount = int(10.47) = 10.
    const float b = ((bit - 5.0f) / 95.0f) * 15.0f + 1.0f;
    const float levels = std::pow (2.0f, b);
    const auto holdCount = static_cast<int> (((100.0f - bit) / 95.0f) * 15.0f + 1.0f);

    // Crushing is on below bit 99.9, and quantising only while b < 15.9, which means bit below
    // about 99.37.
    return { m, t > 0.001f, bias, bit < 99.9f, b < 15.9f, levels, holdCount };
}

void ReferenceChain::process (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = static_cast<int> (channels.size());
    jassert (buffer.getNumChannels() == numChannels);

    const auto settings = makeBlockSettings();

    // Settings stay fixed for the whole call. Pieces are capped at blockSize because the
    // oversampler and dryCopy were sized for it.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);

        for (int c = 0; c < numChannels; ++c)
            processChannel (channels[static_cast<size_t> (c)], buffer.getWritePointer (c, start), length, settings);
    }
}

void ReferenceChain::processChannel (Channel& channel, float* samples, int numSamples, const BlockSettings& settings)
{
    float* pointers[] = { samples };
    juce::dsp::AudioBlock<float> block (pointers, 1, static_cast<size_t> (numSamples));
    juce::dsp::ProcessContextReplacing<float> context (block);

    channel.inputGain.process (context);

    // dryCopy is shared, and it holds this channel's input after input gain until the mix below.
    auto* dry = dryCopy.getWritePointer (0);
    std::copy (samples, samples + numSamples, dry);

    if (settings.toyOn)
    {
        auto upsampled = channel.oversampler->processSamplesUp (block);
        auto* up = upsampled.getChannelPointer (0);

        for (size_t i = 0; i < upsampled.getNumSamples(); ++i)
        {
            const auto x = up[i] + settings.bias;
            // Beyond ±0.1 the shaper is 0.8 × tanh(2x), and inside it is 3x. For x = 0.5 that is
            // 0.8 × tanh(1) ≈ 0.609, and for x = 0.05 it is 0.15.
            up[i] = (x > 0.1f || x < -0.1f) ? 0.8f * referenceTanh (2.0f * x) : 3.0f * x;
        }

        // Downsampling writes back into block, which is samples itself.
        channel.oversampler->processSamplesDown (block);
    }

    if (settings.bitOn)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // A new sample is taken whenever the counter is spent and is then held while the
            // counter counts down. Each value therefore lasts holdCount + 1 samples: with
            // holdCount 10, samples 0, 11, 22 and so on are taken.
            if (channel.holdCounter <= 0)
            {
                channel.heldSample = samples[i];
                channel.holdCounter = settings.holdCount;
            }
            else
            {
                --channel.holdCounter;
            }

            // With levels ≈ 92.2, a held 0.3 becomes round(27.66) / 92.2 = 28 / 92.2 ≈ 0.3037.
            samples[i] = settings.quantise ? std::round (channel.heldSample * settings.levels) / settings.levels
                                           : channel.heldSample;
        }
    }

    channel.filter.process (context);
    channel.wetGain.process (context);

    const auto m = settings.mix;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = samples[i] * m + dry[i] * (1.0f - m);

    channel.outputGain.process (context);

    float sum = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        sum += samples[i];

    // Summing the block catches any NaN or infinity in it. The output keeps such values, but the
    // oversampler, filter and hold state are zeroed so the next block starts from nothing.
    if (! std::isfinite (sum) || ! std::isfinite (channel.heldSample))
    {
        channel.oversampler->reset();
        channel.filter.reset();
        channel.heldSample = 0.0f;
        channel.holdCounter = 0;
    }
}
