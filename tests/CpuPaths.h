#pragma once

#include <string>
#include <vector>

#if defined(__x86_64__)
# include <cpuid.h>
#endif

// The Toy stage's paths this CPU can run, fastest last, read straight from CPUID and the
// operating system's enabled register state: a check that does not trust the code under test.
inline std::vector<std::string> pathsTheCpuCanRun()
{
#if defined(__x86_64__)
    std::vector<std::string> paths { "sse2" };
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;

    if (! __get_cpuid (1, &eax, &ebx, &ecx, &edx))
        return paths;

    const bool osSavesVectorState = (ecx & bit_OSXSAVE) != 0;
    const bool hasFma = (ecx & bit_FMA) != 0;
    unsigned int enabledState = 0, high = 0;
    if (osSavesVectorState)
        __asm__ volatile("xgetbv"
                         : "=a"(enabledState), "=d"(high)
                         : "c"(0));

    const bool ymmEnabled = (enabledState & 0x06) == 0x06; // SSE and AVX registers
    const bool zmmEnabled = (enabledState & 0xe6) == 0xe6; // also opmask and both ZMM halves

    if (! __get_cpuid_count (7, 0, &eax, &ebx, &ecx, &edx))
        return paths;

    if (ymmEnabled && (ebx & bit_AVX2) != 0 && hasFma)
        paths.push_back ("avx2");

    const unsigned int avx512Set = bit_AVX512F | bit_AVX512DQ | bit_AVX512BW | bit_AVX512VL;
    if (zmmEnabled && (ebx & avx512Set) == avx512Set)
        paths.push_back ("avx512");

    return paths;
#else
    return { "portable" };
#endif
}
