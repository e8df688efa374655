#pragma once

// The Toy stage's per-instruction-set kernels and the choice between them. All paths give
// the same bits; they differ only in speed.

#include "ToyStageState.h"

namespace plinker
{
void runToyStageBaseline (ToyStageState& state, float* samples, int numSamples, float bias);
#if defined(__x86_64__) || defined(_M_X64)
# define PLINKER_HAS_X86_KERNELS 1
void runToyStageAvx2 (ToyStageState& state, float* samples, int numSamples, float bias);
void runToyStageAvx512 (ToyStageState& state, float* samples, int numSamples, float bias);
#else
# define PLINKER_HAS_X86_KERNELS 0
#endif
} // namespace plinker
