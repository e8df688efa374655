#pragma once

// tanh and the Toy shaper for GCC/Clang vector types (float vectors of 4, 8 or 16 lanes).
//
// vectorTanh gives, lane by lane, the very bits the C library's tanhf gives, so the Toy
// stage sounds the same whichever path runs it. It follows the same expm1-based method
// (Sun's fdlibm, which the GNU C library's float version descends from) operation by
// operation, in single precision: every rounding happens at the same place with the same
// operands. Where the scalar code branches, the vector code computes the branches its
// lanes need and selects each lane's own; vectors whose lanes all go the same way (the
// usual case for audio) skip the others. The sizes audio meets most, 0.17 < |x| < 7.5,
// take a shorter way of their own, in which the branches of expm1 that size needs are one
// expression with the same roundings.
//
// This header is included by per-ISA translation units: everything here has internal
// linkage and no standard-library template is instantiated, so the linker can never hand
// one path's code to another. Compile its users with -ffp-contract=off: a fused
// multiply-add rounds once where the C library rounds twice.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
# include <immintrin.h>
#endif

namespace
{
namespace vector_tanh
{
// The int32 vector with as many lanes as V; comparisons of V give exactly this type.
template <typename V>
using IntVectorOf = decltype (V {} < V {});

template <typename V>
inline IntVectorOf<V> bitsOf (V v)
{
    return (IntVectorOf<V>) v;
}

template <typename V, typename IV>
inline V floatsFromBits (IV bits)
{
    return (V) bits;
}

// Lanes of a where mask is set (all ones), lanes of b elsewhere.
template <typename T, typename Mask>
inline T select (Mask mask, T a, T b)
{
    return mask ? a : b;
}

// True when any lane of the mask is set. x86 reads the lanes' top bits at once; other
// processors fold the mask 16 bytes at a time, which compilers turn into a few vector
// ORs and one test.
template <typename Mask>
inline bool anyLane (Mask mask)
{
#if defined(__AVX512F__)
    if constexpr (sizeof (Mask) == 64)
        return _mm512_test_epi32_mask ((__m512i) mask, (__m512i) mask) != 0;
#endif
#if defined(__AVX__)
    if constexpr (sizeof (Mask) == 32)
        return _mm256_movemask_ps ((__m256) mask) != 0;
#endif
#if defined(__SSE2__)
    if constexpr (sizeof (Mask) == 16)
        return _mm_movemask_ps ((__m128) mask) != 0;
#endif

    typedef int32_t Chunk __attribute__ ((vector_size (16)));
    Chunk any {};

    for (size_t offset = 0; offset < sizeof (Mask); offset += sizeof (Chunk))
    {
        Chunk chunk;
        __builtin_memcpy (&chunk, reinterpret_cast<const char*> (&mask) + offset, sizeof (Chunk));
        any |= chunk;
    }

    int64_t halves[2];
    __builtin_memcpy (halves, &any, sizeof (halves));
    return (halves[0] | halves[1]) != 0;
}

template <typename Mask>
inline bool allLanes (Mask mask)
{
    return ! anyLane (~mask);
}

// Whether any lane of a is above b, whether every lane of a is below b. AVX-512
// compares straight into a mask register; vector compares there would first spread the
// mask into a vector and test it again.
template <typename V>
inline bool anyLaneAbove (V a, V b)
{
#if defined(__AVX512F__)
    if constexpr (sizeof (V) == 64)
        return _mm512_cmp_ps_mask ((__m512) a, (__m512) b, _CMP_GT_OQ) != 0;
#endif
    return anyLane (a > b);
}

template <typename V>
inline bool allLanesBelow (V a, V b)
{
#if defined(__AVX512F__)
    if constexpr (sizeof (V) == 64)
        return _mm512_cmp_ps_mask ((__m512) a, (__m512) b, _CMP_LT_OQ) == 0xffff;
#endif
    return allLanes (a < b);
}

template <typename V>
inline V broadcast (float value)
{
    V v {};
    for (int i = 0; i < (int) (sizeof (V) / sizeof (float)); ++i)
        v[i] = value;
    return v;
}

// Single-precision constants of the method: ln 2 split so that k * ln2Hi is exact for
// every k that occurs, and the expm1 rational approximation's coefficients, pre-scaled
// to take (x * x / 2) powers.
constexpr float ln2Hi = 6.9313812256e-01f;  // 0x3f317180
constexpr float ln2Lo = 9.0580006145e-06f;  // 0x3717f7d1
constexpr float invLn2 = 1.4426950216e+00f; // 0x3fb8aa3b
constexpr float q1 = -3.3333335072e-02f;    // 0xbd088889
constexpr float q2 = 1.5873016091e-03f;     // 0x3ad00d01
constexpr float q3 = -7.9365076090e-05f;    // 0xb8a670cd
constexpr float q4 = 4.0082177293e-06f;     // 0x36867e54
constexpr float q5 = -2.0109921195e-07f;    // 0xb457edbb

// Bit patterns of |x| where the methods switch.
constexpr int32_t halfLn2Bits = 0x3eb17218;       // 0.5 ln 2: no reduction up to here
constexpr int32_t oneAndHalfLn2Bits = 0x3f851592; // 1.5 ln 2: k is +-1 below this
constexpr int32_t tanhTinyBits = 0x24000000;      // 2^-55: tanh (x) = x * (1 + x) below
constexpr int32_t expm1TinyBits = 0x32800000;     // 2^-26: expm1 (+-2x) rounds to +-2x below
constexpr int32_t oneBits = 0x3f800000;           // 1: switch of tanh's formula
constexpr int32_t tanhSaturatedBits = 0x41b00000; // 22: tanh rounds to +-1 from here
constexpr int32_t infinityBits = 0x7f800000;
constexpr int32_t signBit = ~0x7fffffff;

// expm1 (a) = e^a - 1 for the arguments tanh passes on when 2^-26 <= |x| < 22:
// a = -2|x| in [-2, -2^-25] below |x| = 1, a = 2|x| in [2, 44) from there on. So k, the
// nearest multiple of ln 2, is one of -3..0 or 3..63 (k = 1 never occurs).
template <typename V>
inline V expm1ForTanh (V a, IntVectorOf<V> absBits, IntVectorOf<V> negative)
{
    using IV = IntVectorOf<V>;

    // a = k ln 2 + x + c, with x rounded and c its rounding error.
    const V halfAwayFromZero = floatsFromBits<V> (bitsOf (broadcast<V> (0.5f)) | (negative & signBit));
    const IV kFar = __builtin_convertvector(a * invLn2 + halfAwayFromZero, IV);
    const IV k = (absBits > halfLn2Bits) & select (absBits < oneAndHalfLn2Bits, negative | 1, kFar);
    const V kf = __builtin_convertvector(k, V);
    const V hi = a - kf * ln2Hi;
    const V lo = kf * ln2Lo;
    const V x = hi - lo;
    const V c = (hi - x) - lo;

    // expm1 (x) on |x| <= 0.5 ln 2 from the rational approximation.
    const V hfx = 0.5f * x;
    const V hxs = x * hfx;
    const V r1 = 1.0f + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    const V t = 3.0f - r1 * hfx;
    const V e = hxs * ((r1 - t) / (6.0f - x * t));

    // Scaling back by 2^k, each range of k in its own way to keep the rounding small.
    // k <= -2 or k > 56 computes (1 - (ec - x)) 2^k - 1, 2 <= k < 23 computes
    // ((1 - 2^-k) - (ec - x)) 2^k: one expression covers both, with 2^-k and the final
    // 1 masked to zero where they do not belong.
    const V twoToK = floatsFromBits<V> ((k + 0x7f) << 23);
    const V twoToMinusK = floatsFromBits<V> ((0x7f - k) << 23);
    const V ec = (x * (e - c) - c) - hxs;
    const IV far = (k <= -2) | (k > 56);
    const IV small = (k >= 2) & (k < 23);
    const V oneLessTwoToMinusK = 1.0f - floatsFromBits<V> (small & bitsOf (twoToMinusK));
    const V oneWhenFar = floatsFromBits<V> (far & bitsOf (broadcast<V> (1.0f)));
    const V whenKIsFarOrSmall = (oneLessTwoToMinusK - (ec - x)) * twoToK - oneWhenFar;

    if (allLanes (far | small))
        return whenKIsFarOrSmall;

    const V whenKIsMinusOne = 0.5f * (x - ec) - 0.5f;

    if (allLanes (k == -1))
        return whenKIsMinusOne;

    const V whenKIsZero = x - (x * e - hxs);
    const V whenKIsLarge = ((x - (ec + twoToMinusK)) + 1.0f) * twoToK;

    V result = select (far | small, whenKIsFarOrSmall, whenKIsLarge);
    result = select (k == -1, whenKIsMinusOne, result);
    return select (k == 0, whenKIsZero, result);
}

// Bit patterns of |x| between which tanhOfAbsInCommonRange applies: from just above
// 0.25 ln 2, where expm1's k stops being 0, to 7.5, below where k reaches 23.
constexpr int32_t commonRangeLowBits = 0x3e317218;
constexpr int32_t commonRangeHighBits = 0x40f00000;

// Keeps the optimiser from knowing a vector's value, so that a constant built before a
// loop is kept (in a register or on the stack) instead of being rebuilt from its scalar
// in every iteration, which costs two instructions per constant on SSE2.
template <typename T>
inline void hideValue (T& value)
{
#if defined(__AVX512F__)
    asm(""
        : "+v"(value));
#elif defined(__x86_64__) || defined(__i386__)
    asm(""
        : "+x"(value));
#elif defined(__aarch64__)
    asm(""
        : "+w"(value));
#else
    (void) value;
#endif
}

// The vectors the usual way of tanh and of the shaper use, built once per block.
template <typename V>
struct Constants
{
    using IV = IntVectorOf<V>;

    V half = broadcast<V> (0.5f);
    V one = broadcast<V> (1.0f);
    V two = broadcast<V> (2.0f);
    V three = broadcast<V> (3.0f);
    V six = broadcast<V> (6.0f);
    V log2e = broadcast<V> (invLn2);
    V ln2High = broadcast<V> (ln2Hi);
    V ln2Low = broadcast<V> (ln2Lo);
    V p1 = broadcast<V> (q1), p2 = broadcast<V> (q2), p3 = broadcast<V> (q3), p4 = broadcast<V> (q4), p5 = broadcast<V> (q5);
    IV sign = IV {} + signBit;
    IV magnitude = IV {} + 0x7fffffff;
    V oneAndHalfLn2 = floatsFromBits<V> (IV {} + oneAndHalfLn2Bits);
    IV exponentBias = IV {} + 0x7f;
    IV halfToOne = IV {} + 0x00800000; // 0.5 and 1 differ in this bit only

    // The shaper's own.
    V edge = broadcast<V> (0.1f);
    V commonLimit = broadcast<V> (3.75f);
    V four = broadcast<V> (4.0f);
    V outsideScale = broadcast<V> (0.8f);

    void hide()
    {
        hideValue (half), hideValue (one), hideValue (two), hideValue (three), hideValue (six);
        hideValue (log2e), hideValue (ln2High), hideValue (ln2Low);
        hideValue (p1), hideValue (p2), hideValue (p3), hideValue (p4), hideValue (p5);
        hideValue (sign), hideValue (magnitude), hideValue (oneAndHalfLn2), hideValue (exponentBias), hideValue (halfToOne);
        hideValue (edge), hideValue (commonLimit), hideValue (four), hideValue (outsideScale);
    }
};

// tanh (|x|), given 2|x|, for |x| in the common range, with the same roundings as the
// general way below. (Smaller |x| give a finite number that is not tanh: k is taken
// as -1 for them.) There k is -1, -2 or -3 below |x| = 1, 3 .. 22 from 1 on, and expm1's
// three ways of scaling back are one expression, (lead - (ec - x)) 2^k - trail:
//   k = -1:  0.5 (x - ec) - 0.5      lead 0,          trail 0.5
//   k <= -2: (1 - (ec - x)) 2^k - 1   lead 1,          trail 1
//   k >= 2:  ((1 - 2^-k) - (ec - x)) 2^k   lead 1 - 2^-k, trail 0
// (0 - d equals -d, and x - ec equals -(ec - x), exactly.) The vector then needs no
// selects between results, only constants masked per lane.
//
// It comes in two halves, so that shapeInPlace can run them in separate passes. The
// first reduces expm1's argument to k ln 2 + x + cx and evaluates the rational
// approximation's polynomial r1 of x.
template <typename V>
struct ReducedExpm1
{
    V x, cx, hxs, r1;
    IntVectorOf<V> k;
};

template <typename V>
inline ReducedExpm1<V> reducedExpm1InCommonRange (V twiceAbsX, const Constants<V>& c)
{
    using IV = IntVectorOf<V>;
    const IV negativeSign = (twiceAbsX < c.two) & c.sign;
    const V a = floatsFromBits<V> (bitsOf (twiceAbsX) | negativeSign);

    // a = k ln 2 + x + c as expm1 reduces it; below 1.5 ln 2 a is negative and k is -1.
    const IV minusOne = twiceAbsX < c.oneAndHalfLn2;
    const V halfAwayFromZero = floatsFromBits<V> (bitsOf (c.half) | negativeSign);
    const IV k = __builtin_convertvector(a * c.log2e + halfAwayFromZero, IV) | minusOne;
    const V kf = __builtin_convertvector(k, V);
    const V hi = a - kf * c.ln2High;
    const V lo = kf * c.ln2Low;
    const V x = hi - lo;
    const V cx = (hi - x) - lo;

    const V hfx = c.half * x;
    const V hxs = x * hfx;
    const V r1 = c.one + hxs * (c.p1 + hxs * (c.p2 + hxs * (c.p3 + hxs * (c.p4 + hxs * c.p5))));
    return { x, cx, hxs, r1, k };
}

// The second half: expm1 from the approximation, scaled back by 2^k, then tanh from it.
template <typename V>
inline V tanhOfAbsFromReducedExpm1 (V twiceAbsX, ReducedExpm1<V> reduced, const Constants<V>& c)
{
    using IV = IntVectorOf<V>;
    const IV oneBitsVector = bitsOf (c.one);
    // Each mask and its opposite come from their own comparison: that is one instruction,
    // where negating a mask can cost two.
    const IV atLeastOne = twiceAbsX >= c.two;
    const IV belowOne = twiceAbsX < c.two;
    const IV minusOne = twiceAbsX < c.oneAndHalfLn2;
    const IV notMinusOne = twiceAbsX >= c.oneAndHalfLn2;
    const IV k = reduced.k;
    const V x = reduced.x, cx = reduced.cx, hxs = reduced.hxs, r1 = reduced.r1;

    const V r = c.three - r1 * (c.half * x);
    const V e = hxs * ((r1 - r) / (c.six - x * r));
    const V ec = (x * (e - cx) - cx) - hxs;

    const V twoToK = floatsFromBits<V> ((k + c.exponentBias) << 23);
    const V twoToMinusK = floatsFromBits<V> ((c.exponentBias - k) << 23);
    const V lead = floatsFromBits<V> (notMinusOne & oneBitsVector) - floatsFromBits<V> (atLeastOne & bitsOf (twoToMinusK));
    const V trail = floatsFromBits<V> (belowOne & (oneBitsVector ^ (minusOne & c.halfToOne)));
    const V t = (lead - (ec - x)) * twoToK - trail;

    // 1 - 2 / (t + 2) from 1 on; below, -t / (t + 2), which is 0 - t / (t + 2) as t
    // is never 0 here.
    const V numerator = floatsFromBits<V> ((atLeastOne & bitsOf (c.two)) | (belowOne & bitsOf (t)));
    return floatsFromBits<V> (atLeastOne & oneBitsVector) - numerator / (t + c.two);
}

template <typename V>
inline V tanhOfAbsInCommonRange (V twiceAbsX, const Constants<V>& c)
{
    return tanhOfAbsFromReducedExpm1 (twiceAbsX, reducedExpm1InCommonRange (twiceAbsX, c), c);
}

// tanh (|x|) = 1 - 2 / (t + 2) with t = expm1 (2|x|) from |x| = 1 on, -t / (t + 2)
// with t = expm1 (-2|x|) below.
template <typename V>
inline V tanhOfAbsFromExpm1 (V t, IntVectorOf<V> atLeastOne)
{
    const V quotient = select (atLeastOne, broadcast<V> (2.0f), -t) / (t + 2.0f);
    return select (atLeastOne, 1.0f - quotient, quotient);
}

template <typename V>
inline V tanhLanes (V x)
{
    using IV = IntVectorOf<V>;
    const IV bits = bitsOf (x);
    const IV absBits = bits & 0x7fffffff;

    if (allLanes ((absBits > commonRangeLowBits) & (absBits < commonRangeHighBits)))
    {
        const V tanhOfAbs = tanhOfAbsInCommonRange (2.0f * floatsFromBits<V> (absBits), Constants<V> {});
        return floatsFromBits<V> (bitsOf (tanhOfAbs) ^ (bits & signBit));
    }

    const IV ordinary = (absBits >= expm1TinyBits) & (absBits < tanhSaturatedBits);

    if (allLanes (ordinary))
    {
        const IV atLeastOne = absBits >= oneBits;
        const V twiceAbsX = 2.0f * floatsFromBits<V> (absBits);
        const V a = floatsFromBits<V> (bitsOf (twiceAbsX) | (~atLeastOne & signBit));
        const V t = expm1ForTanh (a, bitsOf (twiceAbsX), ~atLeastOne);
        return floatsFromBits<V> (bitsOf (tanhOfAbsFromExpm1 (t, atLeastOne)) ^ (bits & signBit));
    }

    // Some lanes take another way: the smallest give x (1 + x), those with |x| below
    // 2^-26 take t = -2|x| as it is, those from 22 on (infinity too) give +-1, NaN stays
    // NaN. All but the ordinary lanes run the expm1 part on 0.5 instead of their own value,
    // which keeps slow subnormal arithmetic out of the lanes whose results are replaced.
    const IV tiny = absBits < tanhTinyBits;
    const IV saturated = absBits >= tanhSaturatedBits;
    V z = broadcast<V> (1.0f);

    if (anyLane (~(tiny | saturated)))
    {
        const V absX = floatsFromBits<V> (absBits);
        const V safeAbsX = select (ordinary, absX, broadcast<V> (0.5f));
        const IV atLeastOne = bitsOf (safeAbsX) >= oneBits;
        const V twiceAbsX = 2.0f * safeAbsX;
        const V a = floatsFromBits<V> (bitsOf (twiceAbsX) | (~atLeastOne & signBit));
        V t = expm1ForTanh (a, bitsOf (twiceAbsX), ~atLeastOne);
        t = select (ordinary | tiny | saturated, t, -2.0f * absX);

        z = tanhOfAbsFromExpm1 (t, atLeastOne);
        z = select (saturated, broadcast<V> (1.0f), z);
    }

    V result = floatsFromBits<V> (bitsOf (z) ^ (bits & signBit));
    result = select (tiny, x * (1.0f + x), result);
    return select (absBits > infinityBits, x + x, result);
}

// The Toy shaper's curve. It jumps at +-0.1 on purpose (0.3 inside, about 0.158
// outside): that jump is part of the effect's sound. This is the general way, for
// vectors with a lane beyond the common range (or NaN); it is kept out of line so the
// usual way's loop stays small.
template <typename V>
__attribute__ ((noinline)) V shape (V x)
{
    const auto outside = (x > 0.1f) | (x < -0.1f);
    if (! anyLane (outside))
        return 3.0f * x;
    return select (outside, 0.8f * tanhLanes (2.0f * x), 3.0f * x);
}

// The shaper for a vector whose lanes are all within +-3.75, some beyond +-0.1. Lanes
// inside keep 3x and their tanh is thrown away; it is still a finite number, as
// tanhOfAbsInCommonRange takes k = -1 for them.
template <typename V>
inline V shapeFromReducedExpm1 (V x, V absX, ReducedExpm1<V> reduced, const Constants<V>& c)
{
    // 2 |2x|: scaling by 4 is exact, as scaling by 2 twice is.
    const V tanhOfAbs = tanhOfAbsFromReducedExpm1 (c.four * absX, reduced, c);
    const V tanhOfX = floatsFromBits<V> (bitsOf (tanhOfAbs) ^ (bitsOf (x) & c.sign));
    return select (absX > c.edge, c.outsideScale * tanhOfX, c.three * x);
}

template <typename V>
inline V shapeInCommonRange (V x, V absX, const Constants<V>& c)
{
    return shapeFromReducedExpm1 (x, absX, reducedExpm1InCommonRange (c.four * absX, c), c);
}

// Vectors with no lane beyond +-0.1 need no tanh; those with a lane beyond the common
// range (or NaN) take the general way.
enum class ShapeWay
{
    inside,
    commonRange,
    general
};

template <typename V>
inline ShapeWay shapeWayOf (V absX, const Constants<V>& c)
{
    if (! anyLaneAbove (absX, c.edge))
        return ShapeWay::inside;
    return allLanesBelow (absX, c.commonLimit) ? ShapeWay::commonRange : ShapeWay::general;
}

template <typename V>
inline V shapeOne (V x, const Constants<V>& c)
{
    const V absX = floatsFromBits<V> (bitsOf (x) & c.magnitude);

    switch (shapeWayOf (absX, c))
    {
        case ShapeWay::inside: return c.three * x;
        case ShapeWay::commonRange: return shapeInCommonRange (x, absX, c);
        case ShapeWay::general: break;
    }

    return shape (x);
}
} // namespace vector_tanh

// Lane-wise tanh, bit for bit the C library's tanhf.
template <typename V>
inline V vectorTanh (V x)
{
    return vector_tanh::tanhLanes (x);
}

// Replaces every sample s by shape (s + bias), bit for bit as the scalar
// (x > 0.1f || x < -0.1f) ? 0.8f * std::tanh (2.0f * x) : 3.0f * x with x = s + bias.
//
// Each vector's tanh is one long chain of dependent steps, so the processor can only keep
// a few vectors in flight. Running the two halves of the chain in two passes over a run of
// vectors lets about twice as many overlap. The run's halfway values take a few kilobytes
// of stack.
template <typename V>
void shapeInPlace (float* samples, int numSamples, float bias)
{
    using namespace vector_tanh;
    constexpr int lanes = (int) (sizeof (V) / sizeof (float));
    constexpr int runLength = 32;

    Constants<V> c;
    c.hide();
    const V biasVector = broadcast<V> (bias);
    ReducedExpm1<V> reduced[runLength];
    int i = 0;

    while (i + lanes <= numSamples)
    {
        const int numVectors = (numSamples - i) / lanes < runLength ? (numSamples - i) / lanes : runLength;

        for (int v = 0; v < numVectors; ++v)
        {
            V x;
            __builtin_memcpy (&x, samples + i + v * lanes, sizeof (V));
            x += biasVector;
            const V absX = floatsFromBits<V> (bitsOf (x) & c.magnitude);
            if (shapeWayOf (absX, c) == ShapeWay::commonRange)
                reduced[v] = reducedExpm1InCommonRange (c.four * absX, c);
        }

        for (int v = 0; v < numVectors; ++v)
        {
            V x;
            __builtin_memcpy (&x, samples + i + v * lanes, sizeof (V));
            x += biasVector;
            const V absX = floatsFromBits<V> (bitsOf (x) & c.magnitude);
            const auto way = shapeWayOf (absX, c);
            x = way == ShapeWay::inside        ? c.three * x
                : way == ShapeWay::commonRange ? shapeFromReducedExpm1 (x, absX, reduced[v], c)
                                               : shape (x);
            __builtin_memcpy (samples + i + v * lanes, &x, sizeof (V));
        }

        i += numVectors * lanes;
    }

    if (i < numSamples)
    {
        const auto tailBytes = sizeof (float) * (size_t) (numSamples - i);
        V v {};
        __builtin_memcpy (&v, samples + i, tailBytes);
        v = shapeOne (v + biasVector, c);
        __builtin_memcpy (samples + i, &v, tailBytes);
    }
}
} // namespace
