// The body of every per-path translation unit: the including file defines VECTOR_TANH_PATH
// (the path's namespace) and VECTOR_TANH_LANES (its vector width in floats).

#include "VectorTanhPaths.h"
#include "dsp/VectorTanh.h"

namespace
{
typedef float PathVector __attribute__ ((vector_size (VECTOR_TANH_LANES * sizeof (float))));
}

namespace tanh_paths::VECTOR_TANH_PATH
{
void tanhBlock (const float* input, float* output, int numSamples)
{
    for (int i = 0; i + VECTOR_TANH_LANES <= numSamples; i += VECTOR_TANH_LANES)
    {
        PathVector v;
        __builtin_memcpy (&v, input + i, sizeof (v));
        v = vectorTanh (v);
        __builtin_memcpy (output + i, &v, sizeof (v));
    }
}

void shape (float* samples, int numSamples, float bias)
{
    shapeInPlace<PathVector> (samples, numSamples, bias);
}
} // namespace tanh_paths::VECTOR_TANH_PATH
