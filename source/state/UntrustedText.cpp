#include "UntrustedText.h"

#include <cstring>

namespace
{
// Length of the sequence a lead byte announces, or 0 for a byte no sequence begins with.
int sequenceLength (juce::uint8 lead)
{
    if (lead < 0x80)
        return 1;

    if (lead >= 0xc2 && lead < 0xe0)
        return 2;

    if (lead >= 0xe0 && lead < 0xf0)
        return 3;

    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;

    return 0;
}

// Whether a complete sequence starts at `bytes`: its lead byte, then as many bytes of the
// form 10xxxxxx as the lead announces. (juce::CharPointer_UTF8::isValidString compares
// code point ranges only and lets a zero byte pass as part of a sequence.)
int completeSequenceAt (const char* bytes, int available)
{
    const auto length = sequenceLength (static_cast<juce::uint8> (bytes[0]));

    if (length == 0 || length > available)
        return 0;

    for (int i = 1; i < length; ++i)
        if ((static_cast<juce::uint8> (bytes[i]) & 0xc0) != 0x80)
            return 0;

    return length;
}
} // namespace

juce::String textFromUntrustedUTF8 (const char* bytes, int numBytes)
{
    if (bytes == nullptr || numBytes <= 0)
        return {};

    const auto length = static_cast<int> (strnlen (bytes, static_cast<size_t> (numBytes)));

    juce::MemoryOutputStream repaired (static_cast<size_t> (length) + 16);
    bool allComplete = true;

    for (int i = 0; i < length;)
    {
        const auto sequence = completeSequenceAt (bytes + i, length - i);

        if (sequence > 0)
        {
            repaired.write (bytes + i, static_cast<size_t> (sequence));
            i += sequence;
        }
        else
        {
            repaired.write ("\xef\xbf\xbd", 3); // U+FFFD
            allComplete = false;
            ++i;
        }
    }

    return allComplete ? juce::String::fromUTF8 (bytes, length) : repaired.toUTF8();
}
