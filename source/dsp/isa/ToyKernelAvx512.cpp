// The Toy stage with sixteen AVX-512 lanes; only built for x86-64, with its own compiler flags.
#define PLINKER_LANES 16
#define PLINKER_TOY_KERNEL runToyStageAvx512
#include "../ToyKernels.h"
#include "../ToyStageKernel.h"
