// Counts heap allocations made while the processor handles blocks: there must be none.
#include "ProcessorFixture.h"
#include "dsp/ToyKernelChoice.h"

#include <lv2/core/lv2.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include <dlfcn.h>

// glibc's own allocator entry points, under the names it exports besides malloc and friends.
extern "C" void* __libc_malloc (std::size_t size);
extern "C" void* __libc_calloc (std::size_t count, std::size_t size);
extern "C" void* __libc_realloc (void* p, std::size_t size);
extern "C" void* __libc_memalign (std::size_t alignment, std::size_t size);
extern "C" void __libc_free (void* p);

namespace
{
// Only the processing thread counts: JUCE's own timer thread may allocate meanwhile.
thread_local bool counting = false;
// Reset and read by the tests; counts each allocation made on a thread whose counting flag is set.
std::atomic<long> allocations { 0 };

void count()
{
    if (counting)
        ++allocations;
}

// A zero-byte request becomes one byte, so each new returns a distinct non-null pointer; alignment
// 0 means the default. Failure throws, as the throwing forms of new must.
void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
{
    count();

    if (auto* p = alignment == 0 ? __libc_malloc (size == 0 ? 1 : size) : __libc_memalign (alignment, size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// The nothrow forms return null on failure instead of throwing.
void* allocateOrNull (std::size_t size, std::size_t alignment = 0) noexcept
{
    count();
    return alignment == 0 ? __libc_malloc (size == 0 ? 1 : size) : __libc_memalign (alignment, size == 0 ? 1 : size);
}
} // namespace

// Every allocation of the C library goes through here, whoever asks for it.
extern "C"
{
    void* malloc (std::size_t size)
    {
        // Counted before forwarding, so a failing request still counts.
        count();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        count();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        count();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        count();
        // Served by glibc's memalign, whose blocks free releases.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        count();
        *result = __libc_memalign (alignment, size);
        // Writes *result even on failure, and then reports ENOMEM by return value.
        return *result != nullptr ? 0 : ENOMEM;
    }

    void free (void* p)
    {
        // Releasing is never counted; only acquisitions are.
        __libc_free (p);
    }
}

// And every form of operator new.
void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateOrThrow (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateOrNull (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateOrNull (size, static_cast<std::size_t> (a)); }
// Every delete, sized or aligned, ends in glibc's free, which also releases the blocks memalign
// gave.
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free (p); }

namespace
{
// Keeps the compiler from dropping an allocation whose result nobody reads.
void* volatile sink = nullptr;

// Aligned to 64 bytes, above the default alignment of new, so new Wide picks the align_val_t
// forms.
struct alignas (64) Wide
{
    float lanes[16];
};
} // namespace

// Each case must add exactly one, showing that this kind of request reaches the counter.
TEST (RealTime, EveryKindOfAllocationIsCounted)
{
    struct Case
    {
        const char* name;
        void (*allocateAndFree)();
    };

    // realloc of nullptr acts as malloc; the vector of eight floats allocates once and frees on
    // leaving the lambda.
    const Case cases[] = {
        { "malloc", [] { sink = std::malloc (16); std::free (sink); } },
        { "calloc", [] { sink = std::calloc (4, 4); std::free (sink); } },
        { "realloc", [] { sink = std::realloc (nullptr, 16); std::free (sink); } },
        { "aligned_alloc", [] { sink = aligned_alloc (64, 64); std::free (sink); } },
        { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 64, 64) == 0) sink = p; std::free (p); } },
        { "new", [] { auto* p = new int (1); sink = p; delete p; } },
        { "new[]", [] { auto* p = new int[4]; sink = p; delete[] p; } },
        { "nothrow new", [] { auto* p = new (std::nothrow) int (1); sink = p; delete p; } },
        { "nothrow new[]", [] { auto* p = new (std::nothrow) int[4]; sink = p; delete[] p; } },
        { "aligned new", [] { auto* p = new Wide(); sink = p; delete p; } },
        { "aligned new[]", [] { auto* p = new Wide[2]; sink = p; delete[] p; } },
        { "nothrow aligned new", [] { auto* p = new (std::nothrow) Wide(); sink = p; delete p; } },
        { "std::vector", [] { std::vector<float> v (8); sink = v.data(); } },
    };

    for (const auto& c : cases)
    {
        allocations = 0;
        // Counting is on only around the call, so the test framework's own allocations stay out of
        // the count.
        counting = true;
        c.allocateAndFree();
        counting = false;
        // exchange reads and zeroes in one step, ready for the next case.
        EXPECT_EQ (allocations.exchange (0), 1) << c.name;
    }
}

TEST (RealTime, ProcessingAllocatesNothing)
{
    // The counter itself must see an allocation on this thread.
    counting = true;
    // Without this, a zero count below would prove nothing: the replacements might not be reached
    // at all.
    auto* probe = new int (1);
    counting = false;
    delete probe;
    ASSERT_EQ (allocations.exchange (0), 1);

    struct Case
    {
        int channels;
        int preparedBlock;
        int hostBlock;
    };

    // Restored after the loops, so later tests find the path they started with.
    const std::string chosenPath = plinker::chosenToyKernelPath().name;

    // The last case hands blocks larger than prepared. Every instruction-set path runs.
    for (int path = 0; path < plinker::numAvailableToyKernelPaths(); ++path)
        for (const auto& c : { Case { 2, 512, 512 }, Case { 1, 64, 64 }, Case { 2, 128, 1000 } })
        {
            // Chosen before the processor is made and prepared, which is when the choice takes
            // effect.
            plinker::chooseToyKernelPath (plinker::availableToyKernelPath (path).name);
            KRPlinkerToyEffectAudioProcessor processor;
            const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            processor.setBusesLayout ({ { set }, { set } });
            // prepareToPlay may allocate freely; only processBlock is counted.
            processor.prepareToPlay (48000.0, c.preparedBlock);

            juce::AudioBuffer<float> buffer (c.channels, c.hostBlock);
            juce::MidiBuffer midi;
            juce::Random random (5);
            auto& parameters = processor.getParameters();

            for (int block = 0; block < 2000; ++block)
            {
                // Every parameter moves between blocks, so every block retunes.
                for (auto* p : parameters)
                    p->setValueNotifyingHost (random.nextFloat());

                // Noise is written outside the counted span.
                for (int ch = 0; ch < c.channels; ++ch)
                    for (int i = 0; i < c.hostBlock; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);

                counting = true;
                processor.processBlock (buffer, midi);
                counting = false;
            }

            // allocations is never reset inside these loops, so an allocation in one case also
            // fails every later case.
            EXPECT_EQ (allocations.load(), 0) << c.channels << " channels, blocks of " << c.hostBlock << ", " << plinker::availableToyKernelPath (path).name;
        }

    plinker::chooseToyKernelPath (chosenPath.c_str());
}

// The LV2 bundle's library as a plain LV2 host runs it, with no host features: run() with
// any number of samples, the control ports changing between calls, must allocate nothing.
TEST (RealTime, Lv2RunAllocatesNothing)
{
    // RTLD_NOW resolves every symbol when the library loads.
    auto* library = dlopen (PLINKER_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto descriptorOf = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    ASSERT_NE (descriptorOf, nullptr);
    // Index 0 is the first plug-in the library describes.
    const auto* descriptor = descriptorOf (0);

    // The feature list ends with a null pointer, as LV2 requires; here it holds nothing else.
    const LV2_Feature* noFeatures[] { nullptr };
    auto* instance = descriptor->instantiate (descriptor, 48000.0, PLINKER_LV2_BUNDLE, noFeatures);
    ASSERT_NE (instance, nullptr);

    // Audio in 0-1, out 2-3, the six parameters 4-9, enabled 10.
    constexpr uint32_t longest = 5000;
    // Four buffers of longest samples laid end to end; the audio ports point into it at steps of
    // longest.
    std::vector<float> audio (4 * longest);
    // Initial values for ports 4 to 10 in that order; the last, 1, is enabled.
    float controls[7] { 0.0f, 100.0f, 18000.0f, 0.0f, 100.0f, 0.0f, 1.0f };

    for (uint32_t port = 0; port < 4; ++port)
        descriptor->connect_port (instance, port, audio.data() + port * longest);

    for (uint32_t port = 4; port < 11; ++port)
        descriptor->connect_port (instance, port, &controls[port - 4]);

    // The instance is activated before the first run.
    descriptor->activate (instance);
    juce::Random random (9);

    for (const auto length : { 1u, 7u, 1024u, longest })
    {
        // Reset for each length, so each expectation covers only its own 200 calls.
        allocations = 0;

        for (int call = 0; call < 200; ++call)
        {
            // Every parameter moves, within its range and beyond it, and bypass toggles.
            controls[0] = random.nextFloat() * 120.0f;
            controls[1] = random.nextFloat() * 100.0f;
            controls[2] = 50.0f + random.nextFloat() * 20000.0f;
            controls[3] = random.nextFloat() * 60.0f - 30.0f;
            controls[4] = random.nextFloat() * 100.0f;
            // Every seventh call feeds NaN, and every fifth call turns the plug-in off.
            controls[5] = call % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : random.nextFloat() * 48.0f - 24.0f;
            controls[6] = call % 5 == 0 ? 0.0f : 1.0f;

            for (uint32_t i = 0; i < 2 * length; ++i)
                audio[i] = random.nextFloat() - 0.5f;

            counting = true;
            // The plug-in reads the new control values through the pointers connected above.
            descriptor->run (instance, length);
            counting = false;
        }

        EXPECT_EQ (allocations.load(), 0) << "runs of " << length;
    }

    descriptor->deactivate (instance);
    // Cleanup comes before dlclose, since the instance's code lives in the library.
    descriptor->cleanup (instance);
    dlclose (library);
}
