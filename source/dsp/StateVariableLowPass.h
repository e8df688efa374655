#pragma once

namespace plinker
{
// The Filter stage: a topology-preserving-transform state-variable filter, low-pass output,
// with the coefficients and arithmetic of juce::dsp::StateVariableTPTFilter<float>. It is
// our own so the fused per-sample pass can keep the two integrators in registers.
struct StateVariableLowPass
{
    StateVariableLowPass() { update(); }

    void prepare (double newSampleRate);
    void setCutoffFrequency (float newCutoffHz);
    void setResonance (float newResonance);
    void reset() { s1 = s2 = 0.0f; }

    float getCutoffFrequency() const { return cutoffFrequency; }
    float getResonance() const { return resonance; }

    void update();

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    double sampleRate = 44100.0;
    float cutoffFrequency = 1000.0f;
    float resonance = 0.70710678f;
};
} // namespace plinker
