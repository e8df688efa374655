// The audio thread processes while other threads move parameters and save and restore
// the state, as hosts do. Built with ThreadSanitizer in the sanitizer test build.
#include "ProcessorFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

TEST (Concurrency, ProcessingMeetsParameterChangesAndStateRestores)
{
    KRPlinkerToyEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> outputFinite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);

        while (running)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);

            processor.processBlock (buffer, midi);

            if (! std::isfinite (buffer.getMagnitude (0, 256)))
                outputFinite = false;
            ++blocks;
        }
    });

    const auto mover = [&] (int seed)
    {
        juce::Random random (seed);
        auto& parameters = processor.getParameters();

        while (running)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
    };

    std::thread firstMover (mover, 1);
    std::thread secondMover (mover, 2);

    std::thread stateKeeper ([&]
    {
        while (running)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            processor.setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize()));
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        }
    });

    std::this_thread::sleep_for (std::chrono::seconds (2));
    running = false;

    for (auto* thread : { &audio, &firstMover, &secondMover, &stateKeeper })
        thread->join();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (outputFinite);

    // Once the changes stop, the next block runs on the final values.
    processor.getParameters()[2]->setValueNotifyingHost (0.0f); // Filter to 100 Hz
    EXPECT_EQ (processor.filterValue, 100.0f);
}
