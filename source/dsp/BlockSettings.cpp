#include "BlockSettings.h"

#include <cmath>

namespace plinker
{
namespace
{
// At or below this fraction of the Toy range (0.1 %) the shaper and its oversampler are
// skipped altogether, so a Toy knob at zero costs nothing.
constexpr float toyOffAtOrBelow = 0.001f;

// The Bit parameter runs from 5 to 100: a span of 95 that maps onto 15 steps, both of bit
// depth (1 to 16 bits) and of hold length (16 down to 1 extra repeats).
constexpr float bitParameterFloor = 5.0f;
constexpr float bitParameterSpan = 95.0f;
constexpr float bitStepsOverSpan = 15.0f;

// From 99.9 up the Bit stage is skipped: at 100 its hold would still halve the rate.
constexpr float bitOffFrom = 99.9f;

// From a depth of 15.9 bits (Bit 99.4) the stage holds without quantising: steps of
// 1/60000 and finer are inaudible, so the top of the range only thins the sample rate.
constexpr float quantiseBelowDepth = 15.9f;
} // namespace

BlockSettings makeBlockSettings (float toyPercent, float bitPercent, float mixPercent)
{
    const float m = mixPercent / 100.0f;
    const float t = toyPercent / 100.0f;
    // The shaper's bias, -0.2 to +0.2. Nothing after the shaper removes the DC it adds
    // (no DC blocker): the offset is part of the Toy sound.
    const float bias = (0.8f * t - 0.4f) * 0.5f;
    const float b = ((bitPercent - bitParameterFloor) / bitParameterSpan) * bitStepsOverSpan + 1.0f;
    const float levels = std::pow (2.0f, b);
    const auto holdCount = static_cast<int> (((100.0f - bitPercent) / bitParameterSpan) * bitStepsOverSpan + 1.0f);

    return { m, t > toyOffAtOrBelow, bias, bitPercent < bitOffFrom, b < quantiseBelowDepth, levels, holdCount };
}
} // namespace plinker
