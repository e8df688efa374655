// Bytes from outside that should be UTF-8 and are not.
#include "ProcessorFixture.h"
#include "UntrustedText.h"

#include <cstring>
#include <memory>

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

// A sequence cut short by the end of the buffer, with no terminating zero after it: the
// reader must stop at the given length, even where the next byte in memory would complete it.
TEST (UntrustedText, SequencesCutByTheEndOfTheBufferBecomeReplacementCharacters)
{
    const juce::String replacement = juce::String::charToString (0xfffd);

    const struct
    {
        std::string whole;
        int kept;
    } cases[] = {
        { "ab\xf0\x9f\x8e\xb5", 5 },
        { "ab\xf0\x9f\x8e\xb5", 4 },
        { "ab\xf0\x9f\x8e\xb5", 3 },
        { "ab\xe2\x82\xac", 4 },
        { "ab\xe2\x82\xac", 3 },
        { "ab\xc3\xa9", 3 },
    };

    for (const auto& [whole, kept] : cases)
    {
        juce::String expected ("ab");
        for (int i = 2; i < kept; ++i)
            expected += replacement;

        // The completing bytes lie right behind the given length.
        EXPECT_EQ (textFromUntrustedUTF8 (whole.data(), kept), expected) << kept << " of " << whole;

        // A heap buffer of exactly that length: AddressSanitizer sees any read past it.
        const auto exact = std::make_unique<char[]> (static_cast<size_t> (kept));
        std::memcpy (exact.get(), whole.data(), static_cast<size_t> (kept));
        EXPECT_EQ (textFromUntrustedUTF8 (exact.get(), kept), expected) << kept << " of " << whole;
    }
}
