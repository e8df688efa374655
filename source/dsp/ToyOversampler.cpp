#include "ToyOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <cstring>

namespace plinker
{
namespace
{
// The design values JUCE's multi-stage oversampler uses at maximum quality: stage n of 4
// gets these transition widths (halved for the first stage) and stop-band levels.
constexpr float upTransitionWidth = 0.10f;
constexpr float downTransitionWidth = 0.12f;
constexpr float upStopbandStartDecibels = -90.0f;
constexpr float downStopbandStartDecibels = -75.0f;
constexpr float stopbandStepDecibels = 10.0f;

using Design = juce::dsp::FilterDesign<float>;

// Reduces a designed half-band filter to its non-zero taps. Its length N is odd, the
// centre tap sits at N / 2, and only every other tap before the centre is non-zero.
HalfBandTaps reduce (const juce::dsp::FIR::Coefficients<float>& design, bool upSampling)
{
    const auto length = static_cast<int> (design.getFilterOrder()) + 1;
    const auto half = length / 2;
    const auto* taps = design.getRawCoefficients();

    jassert (length % 2 == 1 && half % 2 == 1);
    jassert ((half + 1) / 2 <= HalfBandTaps::maxPairs && half <= ToyStageState::maxHistory);

    HalfBandTaps reduced;
    reduced.numPairs = (half + 1) / 2;
    reduced.history = half;
    // Up-sampling: the centre tap meets the input (half - 1) / 2 samples before the newest.
    // Down-sampling: the odd phase goes through a delay of half / 2 + 1 samples.
    reduced.centreOffset = upSampling ? half - (half - 1) / 2 : half / 2 + 1;

    for (int p = 0; p < reduced.numPairs; ++p)
        reduced.pairTaps[p] = taps[2 * p];

    reduced.centreTap = taps[half];
    return reduced;
}
} // namespace

ToyOversampler::ToyOversampler()
    : state (std::make_unique<ToyStageState>()),
      path (&chosenToyKernelPath())
{
    auto factor = 1.0f;

    for (int n = 0; n < ToyStageState::numStages; ++n)
    {
        const auto widthScale = n == 0 ? 0.5f : 1.0f;
        const auto up = Design::designFIRLowpassHalfBandEquirippleMethod (upTransitionWidth * widthScale,
                                                                          upStopbandStartDecibels + stopbandStepDecibels * (float) n);
        const auto down = Design::designFIRLowpassHalfBandEquirippleMethod (downTransitionWidth * widthScale,
                                                                            downStopbandStartDecibels + stopbandStepDecibels * (float) n);
        state->up[n] = reduce (*up, true);
        state->down[n] = reduce (*down, false);

        factor *= 2.0f;
        latency += static_cast<float> (up->getFilterOrder() + down->getFilterOrder()) * 0.5f / factor;
    }

    reset();
}

void ToyOversampler::prepare()
{
    path = &chosenToyKernelPath();
    reset();
}

void ToyOversampler::reset()
{
    std::memset (state->upInput, 0, sizeof (state->upInput));
    std::memset (state->downEven, 0, sizeof (state->downEven));
    std::memset (state->downOdd, 0, sizeof (state->downOdd));
    std::memset (state->output, 0, sizeof (state->output));
}

void ToyOversampler::process (float* samples, int numSamples, float bias) noexcept
{
    path->run (*state, samples, numSamples, bias);
}
} // namespace plinker
