// The Toy stage for the build's own instruction set: SSE2 on x86-64, and the portable path
// on every other processor. Four lanes either way.
#define PLINKER_LANES 4
#define PLINKER_TOY_KERNEL runToyStageBaseline
#include "../ToyKernels.h"
#include "../ToyStageKernel.h"
