#pragma once

// The 16x Toy stage for one vector width, compiled once per instruction set: the file in
// isa/ that includes it defines PLINKER_LANES and PLINKER_TOY_KERNEL (the entry point's name).
//
// Everything here has internal linkage and no standard-library template is used: each
// including file is compiled with its own instruction set, and a shared inline or template
// definition could let the linker hand an AVX-512 copy to every caller.
//
// Every output sample is computed exactly as a one-sample-at-a-time half-band FIR would:
// the sum starts at zero and adds the pair products oldest pair first, then the centre
// term. The vector lanes lie across neighbouring output samples, so each lane does that
// same scalar sum and the result does not depend on the width.

#include "ToyStageState.h"
#include "VectorTanh.h"

#ifndef PLINKER_LANES
# error "Define PLINKER_LANES before including this file"
#endif

namespace
{
using plinker::HalfBandTaps;
using plinker::ToyStageState;

constexpr int lanes = PLINKER_LANES;

typedef float Vec __attribute__ ((vector_size (lanes * 4)));
typedef int IntVec __attribute__ ((vector_size (lanes * 4)));

#if PLINKER_LANES == 4
# define PLINKER_LOW_HALVES 0, 4, 1, 5
# define PLINKER_HIGH_HALVES 2, 6, 3, 7
# define PLINKER_EVENS 0, 2, 4, 6
# define PLINKER_ODDS 1, 3, 5, 7
#elif PLINKER_LANES == 8
# define PLINKER_LOW_HALVES 0, 8, 1, 9, 2, 10, 3, 11
# define PLINKER_HIGH_HALVES 4, 12, 5, 13, 6, 14, 7, 15
# define PLINKER_EVENS 0, 2, 4, 6, 8, 10, 12, 14
# define PLINKER_ODDS 1, 3, 5, 7, 9, 11, 13, 15
#elif PLINKER_LANES == 16
# define PLINKER_LOW_HALVES 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23
# define PLINKER_HIGH_HALVES 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31
# define PLINKER_EVENS 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30
# define PLINKER_ODDS 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31
#else
# error "PLINKER_LANES must be 4, 8 or 16"
#endif

#if defined(__clang__)
# define PLINKER_SHUFFLE(a, b, mask) __builtin_shufflevector (a, b, mask)
#else
# define PLINKER_SHUFFLE(a, b, mask) __builtin_shuffle (a, b, IntVec { mask })
#endif

inline Vec load (const float* source)
{
    Vec v;
    __builtin_memcpy (&v, source, sizeof (v));
    return v;
}

inline void store (float* destination, Vec v)
{
    __builtin_memcpy (destination, &v, sizeof (v));
}

// Output samples i .. i + Group * lanes - 1 of one up-sampling stage, as even (filtered)
// and odd (centre tap) phases. `input` starts at the oldest remembered sample.
template <int Group>
inline void upSampleVectors (const HalfBandTaps& taps, const float* input, int i, Vec* even, Vec* odd)
{
    Vec sums[static_cast<unsigned> (Group)];
    for (int g = 0; g < Group; ++g)
        sums[g] = Vec {};

    for (int p = 0; p < taps.numPairs; ++p)
    {
        const float tap = taps.pairTaps[p];
        const float* older = input + i + p;
        const float* newer = input + i + taps.history - p;

        for (int g = 0; g < Group; ++g)
            sums[g] += (load (older + g * lanes) + load (newer + g * lanes)) * tap;
    }

    for (int g = 0; g < Group; ++g)
    {
        even[g] = sums[g];
        odd[g] = load (input + i + taps.centreOffset + g * lanes) * taps.centreTap;
    }
}

// Output samples i .. i + Group * lanes - 1 of one down-sampling stage. `even` and `odd`
// start at the oldest remembered sample of each phase.
template <int Group>
inline void downSampleVectors (const HalfBandTaps& taps, const float* even, const float* odd, int i, Vec* out)
{
    Vec sums[static_cast<unsigned> (Group)];
    for (int g = 0; g < Group; ++g)
        sums[g] = Vec {};

    for (int p = 0; p < taps.numPairs; ++p)
    {
        const float tap = taps.pairTaps[p];
        const float* older = even + i + p;
        const float* newer = even + i + taps.history - p;

        for (int g = 0; g < Group; ++g)
            sums[g] += (load (older + g * lanes) + load (newer + g * lanes)) * tap;
    }

    for (int g = 0; g < Group; ++g)
        out[g] = sums[g] + load (odd + i + g * lanes) * taps.centreTap;
}

// Runs an up-sampling stage over `count` input samples; `emit` receives each vector pair.
template <typename Emit>
inline void upSample (const HalfBandTaps& taps, const float* input, int count, Emit emit)
{
    int i = 0;

    for (; i + 4 * lanes <= count; i += 4 * lanes)
    {
        Vec even[4], odd[4];
        upSampleVectors<4> (taps, input, i, even, odd);
        for (int g = 0; g < 4; ++g)
            emit (i + g * lanes, even[g], odd[g]);
    }

    for (; i < count; i += lanes)
    {
        Vec even[1], odd[1];
        upSampleVectors<1> (taps, input, i, even, odd);
        emit (i, even[0], odd[0]);
    }
}

// Runs a down-sampling stage for `count` output samples, handing `emit` two vectors of
// consecutive outputs at a time.
template <typename Emit>
inline void downSample (const HalfBandTaps& taps, const float* even, const float* odd, int count, Emit emit)
{
    int i = 0;

    for (; i + 4 * lanes <= count; i += 4 * lanes)
    {
        Vec out[4];
        downSampleVectors<4> (taps, even, odd, i, out);
        emit (i, out[0], out[1]);
        emit (i + 2 * lanes, out[2], out[3]);
    }

    for (; i < count; i += 2 * lanes)
    {
        Vec out[2];
        downSampleVectors<2> (taps, even, odd, i, out);
        emit (i, out[0], out[1]);
    }
}

// The newest `history` samples of a buffer become its remembered start.
inline void keepHistory (float* buffer, int count, int history)
{
    for (int j = 0; j < history; ++j)
        buffer[j] = buffer[count + j];
}

// Up to chunkLength input samples through all four stages up, the shaper, and back down.
inline void runChunk (ToyStageState& state, float* samples, int count, float bias)
{
    constexpr int last = ToyStageState::numStages - 1;

    float* firstInput = state.upInput[0] + state.up[0].history;
    for (int j = 0; j < count; ++j)
        firstInput[j] = 2 * samples[j];

    for (int s = 0; s < last; ++s)
    {
        float* next = state.upInput[s + 1] + state.up[s + 1].history;
        upSample (state.up[s], state.upInput[s], count << s, [next] (int i, Vec even, Vec odd) {
            const Vec evenDoubled = even * 2.0f;
            const Vec oddDoubled = odd * 2.0f;
            store (next + 2 * i, PLINKER_SHUFFLE (evenDoubled, oddDoubled, PLINKER_LOW_HALVES));
            store (next + 2 * i + lanes, PLINKER_SHUFFLE (evenDoubled, oddDoubled, PLINKER_HIGH_HALVES));
        });
    }

    // The 16x signal stays split into its two phases: that is how the first
    // down-sampling stage reads it, and the shaper treats every sample alike.
    const int oversampled = count << last;
    float* shapedEven = state.downEven[last] + state.down[last].history;
    float* shapedOdd = state.downOdd[last] + state.down[last].centreOffset;

    upSample (state.up[last], state.upInput[last], oversampled, [shapedEven, shapedOdd] (int i, Vec even, Vec odd) {
        store (shapedEven + i, even);
        store (shapedOdd + i, odd);
    });

    // s becomes shape (s + bias): 3x within +-0.1, 0.8 tanh (2x) beyond. The curve jumps
    // from 0.3 to about 0.158 at +-0.1: the effect has always had that edge, and keeps it.
    shapeInPlace<Vec> (shapedEven, oversampled, bias);
    shapeInPlace<Vec> (shapedOdd, oversampled, bias);

    for (int s = last; s > 0; --s)
    {
        float* nextEven = state.downEven[s - 1] + state.down[s - 1].history;
        float* nextOdd = state.downOdd[s - 1] + state.down[s - 1].centreOffset;

        downSample (state.down[s], state.downEven[s], state.downOdd[s], count << s, [nextEven, nextOdd] (int i, Vec first, Vec second) {
            store (nextEven + i / 2, PLINKER_SHUFFLE (first, second, PLINKER_EVENS));
            store (nextOdd + i / 2, PLINKER_SHUFFLE (first, second, PLINKER_ODDS));
        });
    }

    float* output = state.output;
    downSample (state.down[0], state.downEven[0], state.downOdd[0], count, [output] (int i, Vec first, Vec second) {
        store (output + i, first);
        store (output + i + lanes, second);
    });

    for (int j = 0; j < count; ++j)
        samples[j] = output[j];

    for (int s = 0; s < ToyStageState::numStages; ++s)
    {
        keepHistory (state.upInput[s], count << s, state.up[s].history);
        keepHistory (state.downEven[s], count << s, state.down[s].history);
        keepHistory (state.downOdd[s], count << s, state.down[s].centreOffset);
    }
}
} // namespace

void plinker::PLINKER_TOY_KERNEL (ToyStageState& state, float* samples, int numSamples, float bias)
{
    for (int start = 0; start < numSamples; start += ToyStageState::chunkLength)
    {
        const int count = numSamples - start < ToyStageState::chunkLength ? numSamples - start : ToyStageState::chunkLength;
        runChunk (state, samples + start, count, bias);
    }
}
