// Builds the shared tanh kernels into tanh_paths::avx512 with sixteen-float vectors.
#define VECTOR_TANH_PATH avx512
#define VECTOR_TANH_LANES 16
#include "VectorTanhPathKernels.h"
