/*
 * Scans the top-level chunk list of a RIFF, RF64 or AIFF stream and returns the name of the first
 * chunk, other than the sound data, whose declared size is larger than the whole stream. It moves
 * the stream's position and does not restore it, so a caller must rewind before reading again.
 */
#include "ChunkSizes.h"

namespace
{
juce::String chunkName (juce::uint32 bigEndianName)
{
    juce::String name;

    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = static_cast<char> ((bigEndianName >> shift) & 0xff);
        // Bytes outside printable ASCII become '?', so a damaged header still gives a printable
        // four-character name for the error message.
        name += juce::String::charToString (c >= 0x20 && c < 0x7f ? static_cast<juce::juce_wchar> (c) : '?');
    }

    return name;
}
} // namespace

juce::String findOversizedChunk (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    stream.setPosition (0);
    const auto form = chunkName (static_cast<juce::uint32> (stream.readIntBigEndian()));
    const auto bigEndian = form == "FORM"; // AIFF; RIFF and RF64 (WAV) are little-endian
    const auto soundData = bigEndian ? "SSND" : "data";

    if (! bigEndian && form != "RIFF" && form != "RF64")
        return {};

    // Chunks start at byte 12, after the form tag, the form size and the form type; the loop stops
    // once fewer than 8 header bytes remain.
    for (juce::int64 position = 12; position + 8 <= total;)
    {
        stream.setPosition (position);
        const auto name = chunkName (static_cast<juce::uint32> (stream.readIntBigEndian()));
        const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (bigEndian ? stream.readIntBigEndian() : stream.readInt()));

        if (name != soundData && size > total)
            return name;

        // The size is read as unsigned 32 bits, so it is never negative and position only grows;
        // odd sizes get one pad byte, so a size of 5 advances 8 + 5 + 1 = 14 bytes.
        position += 8 + size + (size & 1);
    }

    return {};
}
