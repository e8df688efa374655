// The vectorised tanh against the C library's tanhf for every float, and the Toy shaper
// against its scalar expression, on every instruction-set path this CPU can run. The C
// library's tanhf is x86-64's, written out on other processors (SeparateRoundingTanh.h).
#include "SeparateRoundingTanh.h"
#include "VectorTanhPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__)
# include <xmmintrin.h>
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr bool cLibraryIsX86 = true;
#else
constexpr bool cLibraryIsX86 = false;
#endif

namespace
{
struct Path
{
    const char* name;
    int lanes;
    tanh_paths::TanhBlock tanhBlock;
    tanh_paths::Shape shape;
};

std::vector<Path> pathsOfThisCpu()
{
#if defined(__x86_64__)
    std::vector<Path> paths { { "sse2", 4, tanh_paths::baseline::tanhBlock, tanh_paths::baseline::shape } };

    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        paths.push_back ({ "avx2", 8, tanh_paths::avx2::tanhBlock, tanh_paths::avx2::shape });
    else
        std::printf ("avx2 path skipped: this CPU lacks AVX2 or FMA\n");

    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
        && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl"))
        paths.push_back ({ "avx512", 16, tanh_paths::avx512::tanhBlock, tanh_paths::avx512::shape });
    else
        std::printf ("avx512 path skipped: this CPU lacks AVX-512 F/DQ/BW/VL\n");

    return paths;
#else
    return { { "portable", 4, tanh_paths::baseline::tanhBlock, tanh_paths::baseline::shape } };
#endif
}

float floatFromBits (uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

uint32_t bitsOf (float f)
{
    uint32_t bits;
    std::memcpy (&bits, &f, sizeof (bits));
    return bits;
}

// Any NaN stands for any other; everything else must match bit for bit, the sign of zero too.
bool sameResult (float expected, float actual)
{
    return bitsOf (expected) == bitsOf (actual) || (std::isnan (expected) && std::isnan (actual));
}

bool isNaNBits (uint32_t bits)
{
    return (bits & 0x7fffffffu) > 0x7f800000u;
}

// sameResult over whole blocks, written without branches so that it runs vectorised.
uint32_t countDifferences (const float* expected, const float* actual, uint32_t numValues)
{
    uint32_t differences = 0;
    for (uint32_t i = 0; i < numValues; ++i)
    {
        const uint32_t e = bitsOf (expected[i]), a = bitsOf (actual[i]);
        const bool bothNaN = isNaNBits (e) && isNaNBits (a);
        differences += (e != a && ! bothNaN) ? 1u : 0u;
    }
    return differences;
}

struct Tally
{
    uint64_t checked = 0;
    uint64_t differences = 0;
    uint32_t firstInput = 0;
    float expected = 0.0f;
    float actual = 0.0f;

    void add (const Tally& other)
    {
        if (differences == 0 && other.differences > 0)
        {
            firstInput = other.firstInput;
            expected = other.expected;
            actual = other.actual;
        }

        checked += other.checked;
        differences += other.differences;
    }
};

// Runs on the thread that is processing: sets the flush-to-zero and denormals-are-zero
// modes the plug-in's audio callback runs in, and restores the previous mode when done.
class ScopedFloatMode
{
public:
    explicit ScopedFloatMode (bool flushDenormals)
    {
#if defined(__x86_64__)
        previous = _mm_getcsr();
        _mm_setcsr (flushDenormals ? (previous | 0x8040u) : (previous & ~0x8040u));
#elif defined(__aarch64__)
        // FPCR's FZ bit, which JUCE's ScopedNoDenormals sets there.
        asm volatile("mrs %0, fpcr"
                     : "=r"(previous));
        const uint64_t mode = flushDenormals ? (previous | fpcrFlushToZero) : (previous & ~fpcrFlushToZero);
        asm volatile("msr fpcr, %0"
                     :
                     : "r"(mode));
#else
        (void) flushDenormals;
#endif
    }

    ~ScopedFloatMode()
    {
#if defined(__x86_64__)
        _mm_setcsr (previous);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0"
                     :
                     : "r"(previous));
#endif
    }

    ScopedFloatMode (const ScopedFloatMode&) = delete;
    ScopedFloatMode& operator= (const ScopedFloatMode&) = delete;

private:
#if defined(__aarch64__)
    static constexpr uint64_t fpcrFlushToZero = uint64_t { 1 } << 24;
    uint64_t previous = 0;
#else
    unsigned int previous = 0;
#endif
};

constexpr uint32_t blockSize = 1u << 16;
constexpr uint32_t numBlocks = 1u << 16;

// Block b holds the floats whose upper 16 bits are b, in order, so most vectors have all
// lanes in one range of the method. The last eighth of each block instead takes its upper
// bits from b scrambled by the position, so that every vector there mixes lanes from
// far-apart parts of the float range. Over all blocks, every bit pattern still comes
// exactly once.
uint32_t inputBits (uint32_t block, uint32_t position)
{
    const uint32_t upper = position < 7 * blockSize / 8 ? block : block ^ ((position * 0x9e37u) & 0xffffu);
    return (upper << 16) | position;
}

TEST (VectorTanh, EqualsTheCLibraryForEveryFloatOnEveryPath)
{
    constexpr int numThreads = 2;

    const auto paths = pathsOfThisCpu();
    std::atomic<uint32_t> nextBlock { 0 };
    std::vector<std::vector<Tally>> tallies (numThreads, std::vector<Tally> (paths.size()));

    // The C library's result is computed once per block and compared with every path's.
    auto checkBlocks = [&] (std::vector<Tally>& tally) {
        std::vector<float> input (blockSize), expected (blockSize), actual (blockSize);

        for (uint32_t block = nextBlock++; block < numBlocks; block = nextBlock++)
        {
            for (uint32_t i = 0; i < blockSize; ++i)
            {
                input[i] = floatFromBits (inputBits (block, i));
                expected[i] = referenceTanh (input[i]);
            }

            for (size_t p = 0; p < paths.size(); ++p)
            {
                paths[p].tanhBlock (input.data(), actual.data(), (int) blockSize);
                const auto differences = countDifferences (expected.data(), actual.data(), blockSize);

                if (differences > 0 && tally[p].differences == 0)
                {
                    const auto i = (size_t) (std::mismatch (expected.begin(), expected.end(), actual.begin(), sameResult).first
                                             - expected.begin());
                    tally[p].firstInput = bitsOf (input[i]);
                    tally[p].expected = expected[i];
                    tally[p].actual = actual[i];
                }

                tally[p].differences += differences;
                tally[p].checked += blockSize;
            }
        }
    };

    std::vector<std::thread> threads;
    for (auto& tally : tallies)
        threads.emplace_back (checkBlocks, std::ref (tally));
    for (auto& thread : threads)
        thread.join();

    for (size_t p = 0; p < paths.size(); ++p)
    {
        Tally total;
        for (const auto& tally : tallies)
            total.add (tally[p]);

        std::printf ("%s: %llu inputs checked, %llu differences\n", paths[p].name,
                     (unsigned long long) total.checked, (unsigned long long) total.differences);

        EXPECT_EQ (total.checked, uint64_t { 1 } << 32) << paths[p].name;
        EXPECT_EQ (total.differences, 0u)
            << paths[p].name << ": first at input bits 0x" << std::hex << total.firstInput << std::dec
            << " (" << floatFromBits (total.firstInput) << "): tanhf gives " << total.expected
            << " (0x" << std::hex << bitsOf (total.expected) << "), the path gives " << std::dec << total.actual
            << " (0x" << std::hex << bitsOf (total.actual) << ")";
    }
}

// Vectors whose lanes all lie between 0.1 and 10 in size take their own, shorter way,
// which the mixed last eighth of the blocks above never reaches. Here every float of that
// size comes in vectors of its neighbours.
TEST (VectorTanh, EqualsTheCLibraryInWholeVectorsOfTheUsualSizesOnEveryPath)
{
    const uint32_t first = bitsOf (0.1f), last = bitsOf (10.0f);
    const auto paths = pathsOfThisCpu();
    std::vector<float> input (blockSize), expected (blockSize), actual (blockSize);
    std::vector<uint64_t> differences (paths.size());

    for (const uint32_t sign : { 0u, 0x80000000u })
    {
        for (uint32_t start = first; start < last; start += blockSize)
        {
            for (uint32_t i = 0; i < blockSize; ++i)
            {
                input[i] = floatFromBits (sign | std::min (start + i, last));
                expected[i] = referenceTanh (input[i]);
            }

            for (size_t p = 0; p < paths.size(); ++p)
            {
                paths[p].tanhBlock (input.data(), actual.data(), (int) blockSize);
                differences[p] += countDifferences (expected.data(), actual.data(), blockSize);
            }
        }
    }

    for (size_t p = 0; p < paths.size(); ++p)
        EXPECT_EQ (differences[p], 0u) << paths[p].name;
}

// Every 251st bit pattern (the last block wraps round to the start): all of tanh's ranges
// in both signs, in vectors whose lanes straddle the edges between ranges. The exhaustive
// test above is too slow under an emulator; this one runs there.
TEST (VectorTanh, EqualsTheCLibraryOnADenseSampleOnEveryPath)
{
    constexpr uint32_t stride = 251;
    const auto paths = pathsOfThisCpu();
    std::vector<float> input (blockSize), expected (blockSize), actual (blockSize);
    std::vector<uint64_t> differences (paths.size());
    uint64_t checked = 0;

    for (uint64_t start = 0; start < (uint64_t { 1 } << 32); start += uint64_t { stride } * blockSize)
    {
        for (uint32_t i = 0; i < blockSize; ++i)
        {
            const auto bits = start + uint64_t { stride } * i;
            input[i] = floatFromBits ((uint32_t) bits);
            expected[i] = referenceTanh (input[i]);
        }

        for (size_t p = 0; p < paths.size(); ++p)
        {
            paths[p].tanhBlock (input.data(), actual.data(), (int) blockSize);
            const auto count = countDifferences (expected.data(), actual.data(), blockSize);
            if (count > 0 && differences[p] == 0)
            {
                const auto i = (size_t) (std::mismatch (expected.begin(), expected.end(), actual.begin(), sameResult).first
                                         - expected.begin());
                ADD_FAILURE() << paths[p].name << ": input " << input[i] << " (0x" << std::hex << bitsOf (input[i])
                              << "): tanhf gives 0x" << bitsOf (expected[i]) << ", the path 0x" << bitsOf (actual[i]);
            }
            differences[p] += count;
        }
        checked += blockSize;
    }

    EXPECT_GT (checked, (uint64_t { 1 } << 32) / stride - blockSize);
    for (size_t p = 0; p < paths.size(); ++p)
        EXPECT_EQ (differences[p], 0u) << paths[p].name;
}

// The method written out, which stands in for the C library's on other processors, is the
// very tanhf of x86-64's C library on every 7th float and in whole runs of the usual sizes.
TEST (SeparateRoundingTanh, EqualsX86CLibrary)
{
    if (! cLibraryIsX86)
        GTEST_SKIP() << "needs x86-64's C library";

    uint64_t differences = 0;
    uint32_t first = 0;
    const auto check = [&] (uint32_t bits) {
        const float x = floatFromBits (bits);
        if (! sameResult (std::tanh (x), separate_rounding::tanh (x)) && differences++ == 0)
            first = bits;
    };

    for (uint64_t bits = 0; bits < (uint64_t { 1 } << 32); bits += 7)
        check ((uint32_t) bits);
    for (uint32_t bits = bitsOf (0.1f); bits <= bitsOf (10.0f); ++bits)
        check (bits), check (bits | 0x80000000u);

    EXPECT_EQ (differences, 0u) << "first at 0x" << std::hex << first;
}

float scalarShape (float sample, float bias)
{
    const float x = sample + bias;
    return (x > 0.1f || x < -0.1f) ? 0.8f * referenceTanh (2.0f * x) : 3.0f * x;
}

// The biases the Toy parameter produces on its 0.1 % grid, computed as the processor does.
std::vector<float> toyBiases()
{
    std::vector<float> biases;
    for (int step = 0; step <= 1000; ++step)
    {
        const float t = (float) step * 0.1f / 100.0f;
        biases.push_back ((0.8f * t - 0.4f) * 0.5f);
    }
    return biases;
}

// A dense sweep, the floats right around the shaper's jumps at +-0.1 after the bias, and
// the extremes: zeros, subnormals, huge values, infinities and NaN.
std::vector<float> shaperInputs (float bias)
{
    std::vector<float> inputs;
    for (int i = -4096; i <= 4096; ++i)
        inputs.push_back ((float) i / 2048.0f);

    for (const float edge : { 0.1f, -0.1f })
    {
        const float atEdge = edge - bias;
        float below = atEdge, above = atEdge;
        inputs.push_back (atEdge);
        for (int i = 0; i < 24; ++i)
        {
            below = std::nextafter (below, -1.0f);
            above = std::nextafter (above, 1.0f);
            inputs.push_back (below);
            inputs.push_back (above);
        }
    }

    const float inf = std::numeric_limits<float>::infinity();
    for (const float special : { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 1.0e-30f, 11.0f, -11.0f, 30.0f, -30.0f,
                                 1.0e10f, -1.0e10f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                 inf, -inf, std::numeric_limits<float>::quiet_NaN() })
        inputs.push_back (special);

    return inputs;
}

TEST (VectorTanh, ShaperEqualsTheScalarExpressionOnEveryPath)
{
    const float sentinel = 1234.5f;

    for (const bool flushDenormals : { false, true })
    {
        const ScopedFloatMode floatMode (flushDenormals);

        for (const auto& path : pathsOfThisCpu())
        {
            SCOPED_TRACE (std::string (path.name) + (flushDenormals ? ", denormals flushed" : ""));
            uint64_t differences = 0;

            for (const float bias : toyBiases())
            {
                const auto inputs = shaperInputs (bias);
                std::vector<float> samples (inputs);
                samples.push_back (sentinel);

                // Pieces of every length from 0 to three vectors, so every tail length is
                // met at every alignment.
                const int numInputs = (int) inputs.size();
                for (int start = 0, length = 0; start < numInputs; length = (length + 1) % (3 * path.lanes))
                {
                    const int pieceLength = std::min (length, numInputs - start);
                    path.shape (samples.data() + start, pieceLength, bias);
                    start += pieceLength;
                }

                for (int i = 0; i < numInputs; ++i)
                {
                    const float expected = scalarShape (inputs[(size_t) i], bias);
                    if (! sameResult (expected, samples[(size_t) i]) && differences++ == 0)
                        ADD_FAILURE() << "bias " << bias << ", sample " << inputs[(size_t) i] << ": expected "
                                      << expected << ", got " << samples[(size_t) i];
                }

                ASSERT_EQ (bitsOf (samples.back()), bitsOf (sentinel)) << "wrote past the end, bias " << bias;
            }

            EXPECT_EQ (differences, 0u);
        }
    }
}
} // namespace
