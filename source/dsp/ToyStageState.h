#pragma once

// Plain data shared by ToyOversampler and its per-ISA kernels. It holds no library types,
// so the kernel files include it without instantiating anything of the standard library.

namespace plinker
{
// One half-band filter of a 2x stage, kept as only the taps that are not zero: the
// symmetric pairs before the centre, oldest pair first, and the centre tap.
struct HalfBandTaps
{
    static constexpr int maxPairs = 32;

    int numPairs = 0;
    // Input samples remembered from one chunk to the next (the even phase when down-sampling).
    int history = 0;
    // Up-sampling: where the centre tap reads, counted from the oldest remembered sample.
    // Down-sampling: how many odd-phase samples the centre tap lags behind.
    int centreOffset = 0;
    float pairTaps[maxPairs] {};
    float centreTap = 0.0f;
};

// Filters and working memory of the 16x Toy stage of one channel.
//
// Each buffer starts with the samples remembered from the last chunk, followed by the
// chunk's new samples, so the filters read straight through it instead of shifting a
// delay line after every sample. The slack past the end lets the kernels compute whole
// vectors beyond the last valid sample; those extra results are never read as valid data.
struct ToyStageState
{
    static constexpr int numStages = 4;
    static constexpr int chunkLength = 64;
    static constexpr int maxHistory = 64;
    static constexpr int slack = 64;
    static constexpr int bufferLength = maxHistory + (chunkLength << (numStages - 1)) + slack;

    HalfBandTaps up[numStages];
    HalfBandTaps down[numStages];

    // Input of each up-sampling stage, already doubled: zero-stuffing halves the level.
    float upInput[numStages][bufferLength];
    // Even and odd phases of the input of each down-sampling stage. Stage 3's are the
    // shaped 16x signal.
    float downEven[numStages][bufferLength];
    float downOdd[numStages][bufferLength];
    float output[chunkLength + slack];
};

using ToyStageKernel = void (*) (ToyStageState& state, float* samples, int numSamples, float bias);
} // namespace plinker
