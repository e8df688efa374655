#pragma once

#include "ToyKernelChoice.h"
#include "ToyStageState.h"

#include <memory>

namespace plinker
{
// The Toy stage: up-samples one channel 16 times through four half-band 2x stages, shapes
// every up-sampled sample, and down-samples back. Same filters, same stage order, same
// arithmetic and so the same output bits as juce::dsp::Oversampling<float> (one channel,
// order 4, half-band equiripple FIR, maximum quality, no integer latency), followed by the
// shaper, at a fraction of the cost.
class ToyOversampler
{
public:
    // Designs the filters with JUCE's own filter design, as JUCE's oversampler would.
    ToyOversampler();

    // Takes the instruction-set path chosen for this process and clears the filter histories.
    void prepare();
    void reset();

    // Replaces each sample by the down-sampled result of shaping its 16x up-sampled
    // signal: s becomes shape (s + bias). Any number of samples; nothing is allocated.
    void process (float* samples, int numSamples, float bias) noexcept;

    // Delay of the filters in host-rate samples, computed as JUCE's oversampler does.
    float getLatencyInSamples() const noexcept { return latency; }

    const char* getPathName() const noexcept { return path->name; }

private:
    std::unique_ptr<ToyStageState> state;
    const ToyKernelPath* path;
    float latency = 0.0f;
};
} // namespace plinker
