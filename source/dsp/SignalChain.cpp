#include "SignalChain.h"

#include <cmath>

namespace plinker
{
namespace
{
struct Gains
{
    float input, wet, output, mix, dryMix;
};

// std::round for floats (halves away from zero, sign kept), without the library call
// that the baseline instruction set needs for it.
inline float roundHalfAway (float x) noexcept
{
    // From 2^23 on every float is whole; this also passes infinities and NaN through.
    if (! (std::abs (x) < 8388608.0f))
        return x;

    auto whole = static_cast<float> (static_cast<int> (x));
    const auto fraction = x - whole;

    if (fraction >= 0.5f)
        whole += 1.0f;
    else if (fraction <= -0.5f)
        whole -= 1.0f;

    return std::copysign (whole, x);
}

// Everything after the Toy stage in one pass over the samples: Bit, Filter, trim, Mix and
// output gain, plus the input gain and dry copy when the Toy stage is off. Each value goes
// through the same operations in the same order as stage-by-stage processing would, so the
// result is the same to the bit. Returns the plain sum of the output samples.
template <bool applyInputGain, bool hold, bool quantise>
float runTail (ChannelState& state, float* samples, const float* dry, int numSamples, const BlockSettings& settings, const Gains& gains) noexcept
{
    auto& filter = state.filter;
    const auto g = filter.g;
    const auto h = filter.h;
    const auto gPlusR2 = filter.g + filter.R2;
    auto s1 = filter.s1;
    auto s2 = filter.s2;

    auto held = state.heldSample;
    auto counter = state.holdCounter;
    const auto levels = settings.levels;
    const auto holdCount = settings.holdCount;

    auto sum = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = samples[i];
        float dryValue;

        if constexpr (applyInputGain)
        {
            x = x * gains.input;
            dryValue = x;
        }
        else
        {
            dryValue = dry[i];
        }

        if constexpr (hold)
        {
            if (counter <= 0)
            {
                held = x;
                counter = holdCount;
            }
            else
            {
                --counter;
            }

            if constexpr (quantise)
                x = roundHalfAway (held * levels) / levels;
            else
                x = held;
        }

        const auto high = h * (x - s1 * gPlusR2 - s2);
        const auto band = high * g + s1;
        s1 = high * g + band;
        const auto low = band * g + s2;
        s2 = band * g + low;

        const auto out = (low * gains.wet * gains.mix + dryValue * gains.dryMix) * gains.output;
        samples[i] = out;
        sum += out;
    }

    filter.s1 = s1;
    filter.s2 = s2;
    state.heldSample = held;
    state.holdCounter = counter;
    return sum;
}

template <bool applyInputGain>
float runTail (ChannelState& state, float* samples, const float* dry, int numSamples, const BlockSettings& settings, const Gains& gains) noexcept
{
    if (! settings.bitOn)
        return runTail<applyInputGain, false, false> (state, samples, dry, numSamples, settings, gains);

    if (settings.quantise)
        return runTail<applyInputGain, true, true> (state, samples, dry, numSamples, settings, gains);

    return runTail<applyInputGain, true, false> (state, samples, dry, numSamples, settings, gains);
}
} // namespace

void processChannel (ChannelState& state, float* samples, float* dry, int numSamples, const BlockSettings& settings) noexcept
{
    const Gains gains { state.inputGain.getGainLinear(),
                        state.wetGain.getGainLinear(),
                        state.outputGain.getGainLinear(),
                        settings.mix,
                        1.0f - settings.mix };

    float sum;

    if (settings.toyOn)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] = samples[i] * gains.input;
            dry[i] = samples[i];
        }

        // The dry copy is not delayed to match the oversampler's filters (their latency,
        // ToyOversampler::getLatencyInSamples, is 66 samples), and no latency is reported:
        // with Toy on and Mix between 0 and 100 the two paths comb-filter. That colouring
        // is part of the sound.
        state.oversampler->process (samples, numSamples, settings.bias);
        sum = runTail<false> (state, samples, dry, numSamples, settings, gains);
    }
    else
    {
        sum = runTail<true> (state, samples, dry, numSamples, settings, gains);
    }

    // A non-finite input sample may spoil this block, but must not live on in the
    // filter, oversampler or hold memory and spoil every block after it.
    if (! std::isfinite (sum) || ! std::isfinite (state.heldSample))
    {
        state.oversampler->reset();
        state.filter.reset();
        state.heldSample = 0.0f;
        state.holdCounter = 0;
    }
}
} // namespace plinker
