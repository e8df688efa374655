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

    std::atomic<bool> running { true };         // the movers and the state keeper
    std::atomic<bool> finalValuesSet { false }; // then the audio thread runs one last block
    std::atomic<int> blocks { 0 };
    std::atomic<bool> outputFinite { true };

    juce::AudioBuffer<float> lastInput (2, 256);
    juce::AudioBuffer<float> lastOutput (2, 256);

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (3);

        for (;;)
        {
            const bool last = finalValuesSet;

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);

            if (last)
                lastInput.makeCopyOf (buffer);

            processor.processBlock (buffer, midi);

            if (! std::isfinite (buffer.getMagnitude (0, 256)))
                outputFinite = false;
            ++blocks;

            if (last)
            {
                lastOutput.makeCopyOf (buffer);
                return;
            }
        }
    });

    const auto mover = [&] (int seed) {
        juce::Random random (seed);
        auto& parameters = processor.getParameters();

        while (running)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
    };

    std::thread firstMover (mover, 1);
    std::thread secondMover (mover, 2);

    std::thread stateKeeper ([&] {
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

    for (auto* thread : { &firstMover, &secondMover, &stateKeeper })
        thread->join();

    // Once the changes stop, the audio thread's next block runs on the final values, set
    // here on another thread: the dry signal alone, +6 dB in and -6 dB out.
    setPlainValue (processor, "mix", 0.0f);
    setPlainValue (processor, "input", 6.0f);
    setPlainValue (processor, "output", -6.0f);
    finalValuesSet = true;
    audio.join();

    EXPECT_GT (blocks.load(), 10);
    EXPECT_TRUE (outputFinite);

    const auto inputGain = juce::Decibels::decibelsToGain (plainValue (processor, "input"));
    const auto outputGain = juce::Decibels::decibelsToGain (plainValue (processor, "output"));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_FLOAT_EQ (lastOutput.getSample (c, i), lastInput.getSample (c, i) * inputGain * outputGain) << "channel " << c << ", sample " << i;
}
