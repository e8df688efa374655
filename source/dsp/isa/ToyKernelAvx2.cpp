// The Toy stage with eight AVX2 lanes; only built for x86-64, with its own compiler flags.
#define PLINKER_LANES 8
#define PLINKER_TOY_KERNEL runToyStageAvx2
#include "../ToyKernels.h"
#include "../ToyStageKernel.h"
