#pragma once

#include <cmath>

namespace plinker
{
// std::round for floats (halves away from zero, sign kept, the same bits), without the
// library call that the baseline instruction set needs for it.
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
} // namespace plinker
