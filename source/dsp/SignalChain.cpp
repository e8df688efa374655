#include "SignalChain.h"

#include "RoundHalfAway.h"

#include <cmath>
#include <cstddef>

namespace plinker
{
namespace
{
struct Gains
{
    float input, wet, output, mix, dryMix;
};

// Everything after the Toy stage in one pass over the samples: Bit, Filter, trim, Mix and
// output gain, plus the input gain and dry copy when the Toy stage is off. Each value goes
// through the same operations in the same order as stage-by-stage processing would, so the
// result is the same to the bit. The channels run side by side: each filter's recursion
// is one long chain of dependent operations, and two independent chains overlap.
// Writes each channel's plain sum of output samples to sums.
template <size_t numChannels, bool applyInputGain, bool hold, bool quantise>
void runTail (ChannelState* const* states, float* const* samples, float* const* dry, int numSamples,
              const BlockSettings& settings, const Gains* gains, float* sums) noexcept
{
    float g[numChannels], h[numChannels], gPlusR2[numChannels], s1[numChannels], s2[numChannels];
    float held[numChannels], sum[numChannels];
    int counter[numChannels];

    for (size_t c = 0; c < numChannels; ++c)
    {
        const auto& filter = states[c]->filter;
        g[c] = filter.g;
        h[c] = filter.h;
        gPlusR2[c] = filter.g + filter.R2;
        s1[c] = filter.s1;
        s2[c] = filter.s2;
        held[c] = states[c]->heldSample;
        counter[c] = states[c]->holdCounter;
        sum[c] = 0.0f;
    }

    const auto levels = settings.levels;
    const auto holdCount = settings.holdCount;

    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto x = samples[c][i];
            float dryValue;

            if constexpr (applyInputGain)
            {
                x = x * gains[c].input;
                dryValue = x;
            }
            else
            {
                dryValue = dry[c][i];
            }

            if constexpr (hold)
            {
                if (counter[c] <= 0)
                {
                    held[c] = x;
                    counter[c] = holdCount;
                }
                else
                {
                    --counter[c];
                }

                if constexpr (quantise)
                    x = roundHalfAway (held[c] * levels) / levels;
                else
                    x = held[c];
            }

            const auto high = h[c] * (x - s1[c] * gPlusR2[c] - s2[c]);
            const auto band = high * g[c] + s1[c];
            s1[c] = high * g[c] + band;
            const auto low = band * g[c] + s2[c];
            s2[c] = band * g[c] + low;

            const auto out = (low * gains[c].wet * gains[c].mix + dryValue * gains[c].dryMix) * gains[c].output;
            samples[c][i] = out;
            sum[c] += out;
        }
    }

    for (size_t c = 0; c < numChannels; ++c)
    {
        states[c]->filter.s1 = s1[c];
        states[c]->filter.s2 = s2[c];
        states[c]->heldSample = held[c];
        states[c]->holdCounter = counter[c];
        sums[c] = sum[c];
    }
}

template <size_t numChannels, bool applyInputGain>
void runTail (ChannelState* const* states, float* const* samples, float* const* dry, int numSamples,
              const BlockSettings& settings, const Gains* gains, float* sums) noexcept
{
    if (! settings.bitOn)
        runTail<numChannels, applyInputGain, false, false> (states, samples, dry, numSamples, settings, gains, sums);
    else if (settings.quantise)
        runTail<numChannels, applyInputGain, true, true> (states, samples, dry, numSamples, settings, gains, sums);
    else
        runTail<numChannels, applyInputGain, true, false> (states, samples, dry, numSamples, settings, gains, sums);
}

template <size_t numChannels>
void processTogether (ChannelState* const* states, float* const* samples, float* const* dry, int numSamples, const BlockSettings& settings) noexcept
{
    Gains gains[numChannels];
    float sums[numChannels];

    for (size_t c = 0; c < numChannels; ++c)
        gains[c] = { states[c]->inputGain.getGainLinear(),
                     states[c]->wetGain.getGainLinear(),
                     states[c]->outputGain.getGainLinear(),
                     settings.mix,
                     1.0f - settings.mix };

    if (settings.toyOn)
    {
        for (size_t c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                samples[c][i] = samples[c][i] * gains[c].input;
                dry[c][i] = samples[c][i];
            }

            // The dry copy is not delayed to match the oversampler's filters (their latency,
            // ToyOversampler::getLatencyInSamples, is 66 samples), and no latency is reported:
            // with Toy on and Mix between 0 and 100 the two paths comb-filter. That colouring
            // is part of the sound.
            states[c]->oversampler->process (samples[c], numSamples, settings.bias);
        }

        runTail<numChannels, false> (states, samples, dry, numSamples, settings, gains, sums);
    }
    else
    {
        runTail<numChannels, true> (states, samples, dry, numSamples, settings, gains, sums);
    }

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto& state = *states[c];

        // A non-finite input sample may spoil this block, but must not live on in the
        // filter, oversampler or hold memory and spoil every block after it.
        if (! std::isfinite (sums[c]) || ! std::isfinite (state.heldSample))
        {
            state.oversampler->reset();
            state.filter.reset();
            state.heldSample = 0.0f;
            state.holdCounter = 0;
        }
    }
}
} // namespace

void processChannels (ChannelState* const* states, float* const* samples, float* const* dry, int numChannels, int numSamples, const BlockSettings& settings) noexcept
{
    for (int c = 0; c < numChannels; c += 2)
    {
        if (numChannels - c >= 2)
            processTogether<2> (states + c, samples + c, dry + c, numSamples, settings);
        else
            processTogether<1> (states + c, samples + c, dry + c, numSamples, settings);
    }
}
} // namespace plinker
