// Counts heap allocations made while the processor handles blocks: there must be none.
#include "ProcessorFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Only the processing thread counts: JUCE's own timer thread may allocate meanwhile.
thread_local bool counting = false;
std::atomic<long> allocations { 0 };

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (RealTime, ProcessingAllocatesNothing)
{
    // The counter itself must see an allocation on this thread.
    counting = true;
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

    // The last case hands blocks larger than prepared.
    for (const auto& c : { Case { 2, 512, 512 }, Case { 1, 64, 64 }, Case { 2, 128, 1000 } })
    {
        KRPlinkerToyEffectAudioProcessor processor;
        const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor.setBusesLayout ({ { set }, { set } });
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

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < c.hostBlock; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);

            counting = true;
            processor.processBlock (buffer, midi);
            counting = false;
        }

        EXPECT_EQ (allocations.load(), 0) << c.channels << " channels, blocks of " << c.hostBlock;
    }
}
