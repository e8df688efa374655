#pragma once

#include "StateVariableLowPass.h"
#include "ToyOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace plinker
{
constexpr float filterResonance = 0.7f;
constexpr float wetTrimDecibels = -6.0f;

// DSP state of one audio channel.
struct ChannelState
{
    ChannelState();

    std::unique_ptr<ToyOversampler> oversampler;
    float heldSample = 0.0f;
    int holdCounter = 0;
    StateVariableLowPass filter;
    // No ramps: like every parameter of the chain, a new gain applies in one step, from
    // the next sample. The chain has never smoothed parameter changes, and smoothing now
    // would change its sound.
    juce::dsp::Gain<float> inputGain;
    juce::dsp::Gain<float> outputGain;
    juce::dsp::Gain<float> wetGain;
};
} // namespace plinker
