// What an instance restores it saves again unchanged, however odd the block it read.
#include "ParameterTable.h"
#include "ProcessorFixture.h"

namespace
{
juce::MemoryBlock restoreAndSave (const juce::MemoryBlock& block, KRPlinkerToyEffectAudioProcessor& processor)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return saved;
}

// A new instance, or one whose parameters have each been moved and set back (by a host or
// a user). JUCE's tree skips a restored value that leaves a moved parameter where it is.
std::unique_ptr<KRPlinkerToyEffectAudioProcessor> makeInstance (bool moved)
{
    auto processor = std::make_unique<KRPlinkerToyEffectAudioProcessor>();

    if (moved)
    {
        for (auto* p : processor->getParameters())
        {
            const auto value = p->getValue();
            p->setValueNotifyingHost (value < 0.5f ? 1.0f : 0.0f);
            p->setValueNotifyingHost (value);
        }
    }

    return processor;
}

juce::String xmlText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
}
} // namespace

TEST (StateRoundTrip, ASecondSaveEqualsTheFirst)
{
    const std::pair<const char*, const char*> cases[] = {
        { "repeated value", "<PARAMETERS><PARAM id=\"mix\" value=\"20.0\" value=\"70.0\"/><PARAM id=\"param_bit\" value=\"x\" value=\"777.0\"/></PARAMETERS>" },
        { "repeated id", "<PARAMETERS><PARAM id=\"mix\" id=\"output\" value=\"20.0\"/></PARAMETERS>" },
        { "out of range", "<PARAMETERS><PARAM id=\"param_bit\" value=\"777.0\"/><PARAM id=\"input\" value=\"-99\"/></PARAMETERS>" },
        { "text and extras", "<PARAMETERS>text<X a=\"1\" b=\"2\"><Y/></X><PARAM id=\"mix\" value=\"5\"/></PARAMETERS>" },
    };

    for (const auto& [name, xml] : cases)
    {
        SCOPED_TRACE (name);
        KRPlinkerToyEffectAudioProcessor first;
        const auto firstSave = restoreAndSave (stateBlock (xml), first);

        KRPlinkerToyEffectAudioProcessor reopened;
        const auto secondSave = restoreAndSave (firstSave, reopened);
        EXPECT_TRUE (secondSave == firstSave) << juce::String::fromUTF8 (static_cast<const char*> (firstSave.getData()) + 8, static_cast<int> (firstSave.getSize()) - 9)
                                              << "\nthen\n"
                                              << juce::String::fromUTF8 (static_cast<const char*> (secondSave.getData()) + 8, static_cast<int> (secondSave.getSize()) - 9);
    }

    KRPlinkerToyEffectAudioProcessor processor;
    restoreAndSave (stateBlock (juce::String ("<PARAMETERS><PARAM id=\"mix\" value=\"20.0\" value=\"70.0\"/></PARAMETERS>")), processor);
    EXPECT_EQ (plainValue (processor, "mix"), 20.0f);
}

// A value text the parameter cannot take as written is saved as the value it runs with,
// so the first save is already the one every later reopening writes. Most texts leave the
// parameter at its default (toy 0, bit 100, filter 18000, input 0, mix 100, output 0).
TEST (StateRoundTrip, TheFirstSaveHoldsTheRunningValues)
{
    struct Case
    {
        const char* name;
        const char* id;
        const char* text; // nullptr: the child has no value
        float running;
        const char* saved;
    };

    const Case cases[] = {
        { "above the range", "mix", "250", 100.0f, "100.0" },
        { "below the range", "param_toy", "-5", 0.0f, "0.0" },
        { "above the range, moved", "param_toy", "250", 100.0f, "100.0" },
        { "below the range, moved", "param_bit", "-1", 5.0f, "5.0" },
        { "not a number", "input", "abc", 0.0f, "0.0" },
        { "number then letters", "output", "3dB", 3.0f, "3.0" },
        { "empty", "output", "", 0.0f, "0.0" },
        { "between steps, same", "param_toy", "0.04", 0.0f, "0.0" },
        { "between steps, moved", "param_toy", "50.34", 50.3f, "50.29999923706055" },
        { "between filter steps", "param_filter", "17999.6", 18000.0f, "18000.0" },
        { "no value", "mix", nullptr, 100.0f, "100.0" },
        { "exponent, in range", "mix", "1e2", 100.0f, "100.0" },
        { "exponent, above", "param_filter", "1e9", 18000.0f, "18000.0" },
        { "exponent, below", "input", "-1E9", -24.0f, "-24.0" },
        { "exponent, tiny", "param_toy", "1e-30", 0.0f, "0.0" },
        { "whole number without a decimal", "param_bit", "100", 100.0f, "100.0" },
        { "leading zeros and plus", "input", "+007.50", 7.5f, "7.5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto child = juce::String ("<PARAM id=\"") + c.id + "\"" + (c.text != nullptr ? juce::String (" value=\"") + c.text + "\"" : juce::String()) + "/>";
        const auto block = stateBlock ("<PARAMETERS><EXTRA id=\"volume\" value=\"250\"/>" + child + "</PARAMETERS>");

        // A project saved by an instance whose parameters had been moved, reopened in a new
        // one, and the other way round.
        for (const auto firstMoved : { true, false })
        {
            SCOPED_TRACE (firstMoved ? "saved by a moved instance" : "saved by a new instance");
            const auto first = makeInstance (firstMoved);
            const auto firstSave = restoreAndSave (block, *first);
            const auto firstText = xmlText (firstSave);

            EXPECT_EQ (plainValue (*first, c.id), c.running);
            EXPECT_TRUE (firstText.startsWith (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS><EXTRA id=\"volume\" value=\"250\"/><PARAM id=\"") + c.id + "\" value=\"" + c.saved + "\"/>"))
                << firstText;

            const auto reopened = makeInstance (! firstMoved);
            const auto secondSave = restoreAndSave (firstSave, *reopened);
            EXPECT_EQ (plainValue (*reopened, c.id), c.running);
            EXPECT_TRUE (secondSave == firstSave) << firstText << "\nthen\n"
                                                  << xmlText (secondSave);

            // Restored again into the instance that saved it: still the same block.
            EXPECT_TRUE (restoreAndSave (firstSave, *first) == firstSave);
        }
    }
}

// The parameter follows the last child that names it; that child saves its running value.
TEST (StateRoundTrip, ARepeatedChildSavesTheValueThatCounts)
{
    KRPlinkerToyEffectAudioProcessor processor;
    const auto saved = restoreAndSave (stateBlock ("<PARAMETERS><PARAM id=\"mix\" value=\"20\"/><PARAM id=\"mix\" value=\"1e2\"/></PARAMETERS>"), processor);

    EXPECT_EQ (plainValue (processor, "mix"), 100.0f);
    EXPECT_TRUE (xmlText (saved).contains ("<PARAM id=\"mix\" value=\"20\"/><PARAM id=\"mix\" value=\"100.0\"/>")) << xmlText (saved);

    KRPlinkerToyEffectAudioProcessor reopened;
    EXPECT_TRUE (restoreAndSave (saved, reopened) == saved);
}

// Blocks the plug-in wrote itself are canonical: restored and saved, byte for byte the same,
// whether restored into a fresh instance or one that runs with other values.
TEST (StateRoundTrip, ABlockThePlugInWroteComesBackByteForByte)
{
    KRPlinkerToyEffectAudioProcessor source, reopened;
    juce::Random random (31);

    for (int step = 0; step <= 300; ++step)
    {
        SCOPED_TRACE (step);
        for (auto* p : source.getParameters())
            p->setValueNotifyingHost (step <= 100 ? static_cast<float> (step) / 100.0f : random.nextFloat());

        juce::MemoryBlock block;
        source.getStateInformation (block);

        KRPlinkerToyEffectAudioProcessor fresh;
        EXPECT_TRUE (restoreAndSave (block, fresh) == block) << xmlText (block);
        EXPECT_TRUE (restoreAndSave (block, reopened) == block) << xmlText (block);

        for (auto* id : ParameterTable::allIDs())
            EXPECT_EQ (plainValue (fresh, id), plainValue (source, id)) << id;
    }
}
