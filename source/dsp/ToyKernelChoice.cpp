/*
 * Chooses the Toy stage kernel that oversamplers take when they are constructed or prepared. On
 * first use, the compiled paths are filtered to those the processor supports, in their listed
 * order with the baseline first. The choice sits in an atomic pointer: it is set lazily to the
 * widest path or a PLINKER_SIMD override, or replaced by chooseToyKernelPath.
 */
#include "ToyKernelChoice.h"

#include "ToyKernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plinker
{
namespace
{
#if PLINKER_HAS_X86_KERNELS
const ToyKernelPath allPaths[] = { { "sse2", runToyStageBaseline },
                                   { "avx2", runToyStageAvx2 },
                                   { "avx512", runToyStageAvx512 } };

bool processorHas (const ToyKernelPath& path)
{
    if (std::strcmp (path.name, "avx2") == 0)
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");

    if (std::strcmp (path.name, "avx512") == 0)
        return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
            && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl");

    // The baseline needs no check.
    return true;
}
#else
const ToyKernelPath allPaths[] = { { "portable", runToyStageBaseline } };

bool processorHas (const ToyKernelPath&) { return true; }
#endif

// Filled once, before any oversampler is prepared; read-only afterwards.
struct AvailablePaths
{
    AvailablePaths()
    {
        // Keeps the order of allPaths, so paths[0] is the baseline and the last entry is the
        // widest.
        for (const auto& path : allPaths)
            if (processorHas (path))
                paths[count++] = &path;
    }

    const ToyKernelPath* paths[sizeof (allPaths) / sizeof (allPaths[0])] {};
    int count = 0;
};

const AvailablePaths& availablePaths()
{
    static const AvailablePaths available;
    return available;
}

const ToyKernelPath* findAvailable (const char* name)
{
    // The baseline is the portable path, whatever the processor calls it.
    const auto& available = availablePaths();
    if (std::strcmp (name, "portable") == 0)
        return available.paths[0];

    for (int i = 0; i < available.count; ++i)
        if (std::strcmp (available.paths[i]->name, name) == 0)
            return available.paths[i];

    return nullptr;
}

std::atomic<const ToyKernelPath*> chosen { nullptr };
} // namespace

int numAvailableToyKernelPaths() { return availablePaths().count; }

const ToyKernelPath& availableToyKernelPath (int index) { return *availablePaths().paths[index]; }

const ToyKernelPath& chosenToyKernelPath()
{
    if (const auto* path = chosen.load())
        return *path;

    const auto& available = availablePaths();
    // The last available path is the widest; count is at least 1 because the baseline always
    // passes.
    const ToyKernelPath* path = available.paths[available.count - 1];

    // An unknown name, or one the processor lacks, is ignored.
    if (const char* forced = std::getenv ("PLINKER_SIMD"))
        if (const auto* named = findAvailable (forced))
            path = named;

    const ToyKernelPath* expected = nullptr;
    // If another thread stored first, its path wins, so concurrent first calls agree.
    chosen.compare_exchange_strong (expected, path);
    return *chosen.load();
}

bool chooseToyKernelPath (const char* name)
{
    const auto* path = findAvailable (name);

    if (path == nullptr)
        return false;

    // Replaces any earlier choice, including the lazy one.
    chosen = path;
    return true;
}
} // namespace plinker
