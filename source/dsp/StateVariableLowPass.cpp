/*
 * Keeps the filter's coefficients g, R2 and h in step with its settings: each setter stores its
 * value and recomputes all three, and prepare also clears the integrators.
 */
#include "StateVariableLowPass.h"

#include <cmath>

namespace plinker
{
void StateVariableLowPass::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
    update();
}

void StateVariableLowPass::setCutoffFrequency (float newCutoffHz)
{
    cutoffFrequency = newCutoffHz;
    update();
}

void StateVariableLowPass::setResonance (float newResonance)
{
    resonance = newResonance;
    update();
}

void StateVariableLowPass::update()
{
    // Mixed precision exactly as the framework's filter: double tangent, float products.
    constexpr double pi = 3.141592653589793238;
    // For example, a 1000 Hz cutoff at 44100 Hz gives g = tan (0.0712), about 0.0714.
    g = static_cast<float> (std::tan (pi * cutoffFrequency / sampleRate));
    R2 = static_cast<float> (1.0 / resonance);
    h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
}
} // namespace plinker
