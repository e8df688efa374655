// Values a misbehaving host sends straight to the parameters, bypassing their text.
#include "AudioChecks.h"
#include "ProcessorFixture.h"

#include <cmath>
#include <limits>

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();

// Runs numBlocks blocks of 256 stereo samples through the processor and copies each processed
// block into one buffer; with 40 blocks the result holds 10240 samples per channel, and block 3
// lands at samples 768 to 1023.
juce::AudioBuffer<float> processBlocks (KRPlinkerToyEffectAudioProcessor& processor, int numBlocks)
{
    juce::AudioBuffer<float> all (2, numBlocks * 256);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        // The block index goes to stereoNoise, so two processors run for the same number of blocks
        // receive the same sequence of calls.
        auto block = stereoNoise (256, b);
        processor.processBlock (block, midi);

        for (int channel = 0; channel < 2; ++channel)
            all.copyFrom (channel, b * 256, block, channel, 0, 256);
    }

    return all;
}

juce::String savedText (KRPlinkerToyEffectAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Decodes the state block as UTF-8 after skipping its first 8 bytes and dropping its last
    // byte; a 100-byte block yields 91 bytes of text, which the tests search for PARAM elements.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
}

void sendNaNToEveryParameter (KRPlinkerToyEffectAudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (notANumber);
}

// Both processors in a test get these same six plain values, so the only difference between them
// is what is sent afterwards.
void setValues (KRPlinkerToyEffectAudioProcessor& processor)
{
    setPlainValue (processor, "param_toy", 30.0f);
    setPlainValue (processor, "param_bit", 50.0f);
    setPlainValue (processor, "param_filter", 1234.0f);
    setPlainValue (processor, "input", 4.0f);
    setPlainValue (processor, "mix", 70.0f);
    setPlainValue (processor, "output", -3.0f);
}
} // namespace

TEST (HostValues, NaNKeepsTheLastValidValues)
{
    KRPlinkerToyEffectAudioProcessor hit;
    setValues (hit);
    hit.prepareToPlay (48000.0, 256);
    // NaN arrives after preparation, while the valid values are already in place; the reference
    // instance never receives it.
    sendNaNToEveryParameter (hit);

    KRPlinkerToyEffectAudioProcessor reference;
    setValues (reference);
    reference.prepareToPlay (48000.0, 256);

    const auto output = processBlocks (hit, 40);
    EXPECT_EQ (nonFiniteSamples (output), 0);
    EXPECT_EQ (hit.filterValue, 1234.0f);
    EXPECT_EQ (hit.bitcrushValue, 50.0f);

    const auto expected = processBlocks (reference, 40);
    EXPECT_TRUE (sameSamples (output, expected));

    const auto text = savedText (hit);
    EXPECT_FALSE (text.containsIgnoreCase ("nan")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"param_filter\" value=\"1234.0\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"param_bit\" value=\"50.0\"/>")) << text;
}

TEST (HostValues, NaNBeforeAnyValidValueKeepsTheDefaults)
{
    KRPlinkerToyEffectAudioProcessor hit;
    // Here NaN comes before any value is set and before preparation, so the defaults are the only
    // values to fall back on.
    sendNaNToEveryParameter (hit);
    hit.prepareToPlay (48000.0, 256);

    KRPlinkerToyEffectAudioProcessor fresh;
    fresh.prepareToPlay (48000.0, 256);

    const auto output = processBlocks (hit, 10);
    const auto expected = processBlocks (fresh, 10);
    EXPECT_EQ (nonFiniteSamples (output), 0);

    EXPECT_TRUE (sameSamples (output, expected));

    // A project saved now and reopened sounds as the instance did.
    KRPlinkerToyEffectAudioProcessor reopened;
    juce::MemoryBlock block;
    hit.getStateInformation (block);
    reopened.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    // The saved block is restored into a third instance, and its saved text must match a fresh
    // instance's.
    EXPECT_EQ (savedText (reopened), savedText (fresh));
}

TEST (HostValues, AValidValueAfterNaNTakesEffect)
{
    KRPlinkerToyEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    sendNaNToEveryParameter (processor);
    // A finite value sent after NaN must reach the filterValue cache at once, before any block is
    // processed.
    setPlainValue (processor, "param_filter", 500.0f);
    EXPECT_EQ (processor.filterValue, 500.0f);
    EXPECT_EQ (nonFiniteSamples (processBlocks (processor, 4)), 0);
}
