#pragma once

// tanhf as the GNU C library computes it on x86-64: Sun's fdlibm method (tanh from
// expm1), one operation and one rounding at a time. Other processors' C libraries may
// round differently: 64-bit ARM's is built with multiplies and adds fused, and gives
// results a bit or two apart for some inputs. The reference chain and the tanh tests use
// this there, so that every processor is held to the bits x86-64 gives.
//
// Compile users with -ffp-contract=off, or the compiler fuses what the method keeps apart.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace separate_rounding
{
inline int32_t bitsOf (float x)
{
    int32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

inline float fromBits (int32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

// e^x - 1 for the arguments tanh passes: 2^-25 <= |x| < 44, never x near +1.5 ln 2 (k = 1).
inline float expm1ForTanh (float x)
{
    const float ln2Hi = 6.9313812256e-01f, ln2Lo = 9.0580006145e-06f, invLn2 = 1.4426950216e+00f;
    const float q1 = -3.3333335072e-02f, q2 = 1.5873016091e-03f, q3 = -7.9365076090e-05f;
    const float q4 = 4.0082177293e-06f, q5 = -2.0109921195e-07f;

    const int32_t bits = bitsOf (x);
    const bool negative = bits < 0;
    const int32_t absBits = bits & 0x7fffffff;
    int32_t k = 0;
    float c = 0.0f;

    // x = k ln 2 + reduced x + c.
    if (absBits > 0x3eb17218)
    {
        float hi, lo;
        if (absBits < 0x3f851592)
        {
            hi = negative ? x + ln2Hi : x - ln2Hi;
            lo = negative ? -ln2Lo : ln2Lo;
            k = negative ? -1 : 1;
        }
        else
        {
            k = (int32_t) (invLn2 * x + (negative ? -0.5f : 0.5f));
            const float t = (float) k;
            hi = x - t * ln2Hi;
            lo = t * ln2Lo;
        }
        x = hi - lo;
        c = (hi - x) - lo;
    }

    const float hfx = 0.5f * x;
    const float hxs = x * hfx;
    const float r1 = 1.0f + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    const float t = 3.0f - r1 * hfx;
    float e = hxs * ((r1 - t) / (6.0f - x * t));

    if (k == 0)
        return x - (x * e - hxs);

    e = (x * (e - c) - c);
    e -= hxs;

    if (k == -1)
        return 0.5f * (x - e) - 0.5f;

    if (k <= -2 || k > 56)
        return fromBits (bitsOf (1.0f - (e - x)) + (k << 23)) - 1.0f;

    if (k < 23)
        return fromBits (bitsOf (fromBits (0x3f800000 - (0x1000000 >> k)) - (e - x)) + (k << 23));

    const float y = (x - (e + fromBits ((0x7f - k) << 23))) + 1.0f;
    return fromBits (bitsOf (y) + (k << 23));
}

inline float tanh (float x)
{
    const int32_t bits = bitsOf (x);
    const int32_t absBits = bits & 0x7fffffff;

    if (absBits >= 0x7f800000)
        return bits >= 0 ? 1.0f / x + 1.0f : 1.0f / x - 1.0f;

    float z;
    if (absBits >= 0x41b00000) // from 22 on
        z = 1.0f;
    else if (absBits == 0)
        return x;
    else if (absBits < 0x24000000) // below 2^-55
        return x * (1.0f + x);
    else if (absBits < 0x32800000) // below 2^-26 expm1 (-2|x|) is -2|x| itself
    {
        const float t = -2.0f * std::fabs (x);
        z = -t / (t + 2.0f);
    }
    else if (absBits >= 0x3f800000)
        z = 1.0f - 2.0f / (expm1ForTanh (2.0f * std::fabs (x)) + 2.0f);
    else
    {
        const float t = expm1ForTanh (-2.0f * std::fabs (x));
        z = -t / (t + 2.0f);
    }

    return bits >= 0 ? z : -z;
}
} // namespace separate_rounding

// The tanh the chain is held to: x86-64's C library's own, elsewhere its method written out.
inline float referenceTanh (float x)
{
#if defined(__x86_64__) || defined(_M_X64)
    return std::tanh (x);
#else
    return separate_rounding::tanh (x);
#endif
}
