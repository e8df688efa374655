// Bytes from outside that should be UTF-8 and are not.
#include "ProcessorFixture.h"
#include "state/UntrustedText.h"

TEST (UntrustedText, BrokenSequencesBecomeReplacementCharacters)
{
    const juce::String replacement = juce::String::charToString (0xfffd);

    const std::pair<std::string, juce::String> cases[] = {
        { "plain", "plain" },
        { "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5") },
        { "a\xe7", "a" + replacement },
        { "\xe7\xe7"
          "1e2",
          replacement + replacement + "1e2" },
        { "\xff\xfe\x80", replacement + replacement + replacement },
        { "\xc0\xaf", replacement + replacement },
        { "\xe2\x82", replacement + replacement },
        { std::string ("ab\0\xe7", 4), "ab" },
    };

    for (const auto& [bytes, expected] : cases)
    {
        const auto text = textFromUntrustedUTF8 (bytes.data(), static_cast<int> (bytes.size()));
        EXPECT_EQ (text, expected) << bytes;
        EXPECT_EQ (textFromUntrustedUTF8 (text.toRawUTF8(), static_cast<int> (text.getNumBytesAsUTF8())), text) << bytes;
    }
}

TEST (UntrustedText, AStateEndingInABrokenSequenceStillRestores)
{
    const std::string xml = "<?xml version=\"1.0\"?> <PARAMETERS><PARAM id=\"mix\" value=\"25.0\"/></PARAMETERS>\xe7";

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xml.size()));
    out.write (xml.data(), xml.size());
    out.flush();

    KRPlinkerToyEffectAudioProcessor processor;
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (plainValue (processor, "mix"), 25.0f);
}
