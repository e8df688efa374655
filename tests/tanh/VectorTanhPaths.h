#pragma once

// Entry points into the vectorised tanh and shaper, one set per instruction-set path. Each
// set lives in its own translation unit, compiled with that path's flags.

namespace tanh_paths
{
// numSamples must be a multiple of 16.
using TanhBlock = void (*) (const float* input, float* output, int numSamples);
using Shape = void (*) (float* samples, int numSamples, float bias);

// The 4-lane path every CPU runs: SSE2 on x86-64, the portable build elsewhere.
namespace baseline
{
void tanhBlock (const float* input, float* output, int numSamples);
void shape (float* samples, int numSamples, float bias);
} // namespace baseline

#if defined(__x86_64__)
namespace avx2
{
void tanhBlock (const float* input, float* output, int numSamples);
void shape (float* samples, int numSamples, float bias);
} // namespace avx2

namespace avx512
{
void tanhBlock (const float* input, float* output, int numSamples);
void shape (float* samples, int numSamples, float bias);
} // namespace avx512
#endif
} // namespace tanh_paths
