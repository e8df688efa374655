#pragma once

#include "ToyStageState.h"

namespace plinker
{
// One instruction-set path of the Toy stage.
struct ToyKernelPath
{
    const char* name;
    ToyStageKernel run;
};

// The paths this processor can run, baseline first.
int numAvailableToyKernelPaths();
const ToyKernelPath& availableToyKernelPath (int index);

// The path every oversampler takes when it is prepared. Chosen once, on first use: the
// fastest the processor has, unless the environment variable PLINKER_SIMD names another
// one it has (sse2, avx2, avx512, or portable for the baseline).
const ToyKernelPath& chosenToyKernelPath();

// For tests and the benchmark: makes later preparations take the named path. Returns
// false, and changes nothing, when the processor lacks it.
bool chooseToyKernelPath (const char* name);
} // namespace plinker
