// What an instance restores it saves again unchanged, however odd the block it read.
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
