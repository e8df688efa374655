// Builds the shared tanh kernels into tanh_paths::avx2 with eight-float vectors.
#define VECTOR_TANH_PATH avx2
#define VECTOR_TANH_LANES 8
#include "VectorTanhPathKernels.h"
