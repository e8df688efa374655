// Builds the shared tanh kernels into tanh_paths::baseline with four-float vectors.
#define VECTOR_TANH_PATH baseline
#define VECTOR_TANH_LANES 4
#include "VectorTanhPathKernels.h"
