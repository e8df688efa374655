#include "input/InputCompleteness.h"

#include <sndfile.h>

#include <cstring>
#include <set>

namespace
{
struct DataChunk
{
    juce::int64 bytesPromised = -1, bytesHeld = -1;
    juce::int64 framesPromised = -1; // -1 where the header does not count frames
};

bool nextIs (juce::InputStream& in, const char* id)
{
    char read[4] {};
    return in.read (read, 4) == 4 && std::memcmp (read, id, 4) == 0;
}

juce::uint32 unsignedInt (int value)
{
    return static_cast<juce::uint32> (value);
}

// A RIFF or RF64 WAV's data chunk. RF64 keeps the real size in its ds64 chunk.
DataChunk readWav (juce::InputStream& in)
{
    DataChunk data;
    const auto fileSize = in.getTotalLength();
    const auto isRf64 = nextIs (in, "RF64");
    in.setPosition (8);

    if (! nextIs (in, "WAVE"))
        return data;

    juce::int64 ds64DataSize = -1;
    int formatTag = 0, bytesPerFrame = 0;

    while (in.getPosition() + 8 <= fileSize)
    {
        char id[5] {};
        in.read (id, 4);
        const auto size = unsignedInt (in.readInt());
        const auto body = in.getPosition();

        if (std::memcmp (id, "ds64", 4) == 0 && size >= 16)
        {
            in.readInt64(); // the RIFF size
            ds64DataSize = in.readInt64();
        }
        else if (std::memcmp (id, "fmt ", 4) == 0 && size >= 14)
        {
            formatTag = static_cast<juce::uint16> (in.readShort());
            in.skipNextBytes (10); // channels, rate, bytes per second
            bytesPerFrame = static_cast<juce::uint16> (in.readShort());
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            // The largest size is what a writer that cannot seek back (sox or ffmpeg into a
            // pipe) puts there for "until the file ends": no promise.
            if (size == 0xffffffffu && ! (isRf64 && ds64DataSize >= 0))
                return data;

            data.bytesPromised = isRf64 && size == 0xffffffffu && ds64DataSize >= 0 ? ds64DataSize : static_cast<juce::int64> (size);
            data.bytesHeld = fileSize - body;

            // PCM, float, A-law, mu-law and their extensible form: one block is one frame.
            const auto oneFramePerBlock = formatTag == 1 || formatTag == 3 || formatTag == 6 || formatTag == 7 || formatTag == 0xfffe;

            if (oneFramePerBlock && bytesPerFrame > 0)
                data.framesPromised = data.bytesPromised / bytesPerFrame;

            return data;
        }

        in.setPosition (body + size + (size & 1));
    }

    return data;
}

// An AIFF's sound data chunk, and the frame count its COMM chunk states.
DataChunk readAiff (juce::InputStream& in)
{
    DataChunk data;
    const auto fileSize = in.getTotalLength();

    if (! nextIs (in, "FORM"))
        return data;

    in.setPosition (12);
    juce::int64 framesInComm = -1;

    while (in.getPosition() + 8 <= fileSize)
    {
        char id[5] {};
        in.read (id, 4);
        const auto size = unsignedInt (in.readIntBigEndian());
        const auto body = in.getPosition();

        if (std::memcmp (id, "COMM", 4) == 0 && size >= 6)
        {
            in.readShortBigEndian(); // channels
            framesInComm = unsignedInt (in.readIntBigEndian());
        }
        else if (std::memcmp (id, "SSND", 4) == 0)
        {
            data.bytesPromised = size;
            data.bytesHeld = fileSize - body;
        }

        in.setPosition (body + size + (size & 1));
    }

    data.framesPromised = framesInComm;
    return data;
}

// The stream size a VBRI header (written by Fraunhofer's encoders) states in an MP3's
// first frame; libsndfile's decoder reads only the Xing and Info headers other encoders write.
DataChunk readMp3Vbri (juce::InputStream& in)
{
    DataChunk data;
    unsigned char header[10] {};
    juce::int64 frameStart = 0;

    // An ID3v2 tag comes first: its size is in 7-bit bytes, and a footer adds 10.
    if (in.read (header, 10) == 10 && std::memcmp (header, "ID3", 3) == 0)
        frameStart = 10 + ((header[6] & 0x7f) << 21 | (header[7] & 0x7f) << 14 | (header[8] & 0x7f) << 7 | (header[9] & 0x7f)) + ((header[5] & 0x10) != 0 ? 10 : 0);

    // The tag sits 32 bytes after the first frame's 4-byte header.
    unsigned char vbri[18] {};
    in.setPosition (frameStart);

    if (in.read (header, 4) != 4 || header[0] != 0xff || (header[1] & 0xe0) != 0xe0)
        return data;

    in.setPosition (frameStart + 36);

    if (in.read (vbri, 18) != 18 || std::memcmp (vbri, "VBRI", 4) != 0)
        return data;

    data.bytesPromised = juce::ByteOrder::bigEndianInt (vbri + 10);
    data.bytesHeld = in.getTotalLength() - frameStart;
    return data;
}

// True when an Ogg file ends inside a page, or before the end-of-stream page of a stream
// it began. Walks the page headers only.
bool oggEndOfStreamMissing (juce::InputStream& in)
{
    constexpr int headerSize = 27;
    const auto fileSize = in.getTotalLength();
    std::set<juce::uint32> openStreams;
    juce::int64 position = 0;

    while (position + headerSize <= fileSize)
    {
        unsigned char header[headerSize];
        in.setPosition (position);

        if (in.read (header, headerSize) != headerSize || std::memcmp (header, "OggS", 4) != 0)
            return ! openStreams.empty(); // not a page: whatever follows is not Ogg

        const auto flags = header[5];
        const auto serial = juce::ByteOrder::littleEndianInt (header + 14);
        const auto numSegments = static_cast<int> (header[26]);
        unsigned char segments[255];

        if (in.read (segments, numSegments) != numSegments)
            return true;

        juce::int64 pageSize = headerSize + numSegments;

        for (int i = 0; i < numSegments; ++i)
            pageSize += segments[i];

        if (position + pageSize > fileSize)
            return true;

        if ((flags & 0x02) != 0)
            openStreams.insert (serial);

        if ((flags & 0x04) != 0)
            openStreams.erase (serial);

        position += pageSize;
    }

    return position < fileSize || ! openStreams.empty();
}
} // namespace

InputCompleteness InputCompleteness::examine (juce::InputStream& in, int soundFileFormat, juce::int64 framesStated)
{
    InputCompleteness completeness;

    // libsndfile's count for a stream that states none is the largest it has.
    if (framesStated < SF_COUNT_MAX)
        completeness.framesStated = framesStated;

    const auto major = soundFileFormat & SF_FORMAT_TYPEMASK;
    const auto isWav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;

    if (isWav || major == SF_FORMAT_AIFF)
    {
        // libsndfile counts what the file holds: the header says what it should.
        const auto data = isWav ? readWav (in) : readAiff (in);

        if (data.bytesPromised > data.bytesHeld && data.bytesHeld >= 0)
        {
            completeness.framesPromised = data.framesPromised;
            completeness.bytesPromised = data.bytesPromised;
            completeness.bytesHeld = data.bytesHeld;
        }
    }
    else if (major == SF_FORMAT_MPEG)
    {
        if (const auto data = readMp3Vbri (in); data.bytesPromised >= 0)
        {
            completeness.framesStated = unknown; // the decoder's guess from the file's size
            completeness.bytesPromised = data.bytesPromised;
            completeness.bytesHeld = data.bytesHeld;
        }
    }
    else if (major == SF_FORMAT_OGG)
    {
        completeness.endOfStreamMissing = oggEndOfStreamMissing (in);
    }

    return completeness;
}

std::string InputCompleteness::describeShortfall (const std::string& name, juce::int64 framesRead) const
{
    const auto samplesRead = std::to_string (framesRead);
    const auto promised = [&] (juce::int64 frames) {
        return name + " ends after " + samplesRead + " of the " + std::to_string (frames) + " samples its header promises; the output ends there too";
    };

    if (endOfStreamMissing)
        return name + " ends without its end-of-stream page, cut short after " + samplesRead + " samples; the output ends there too";

    if (framesPromised >= 0)
        return framesRead < framesPromised ? promised (framesPromised) : std::string();

    if (bytesPromised > bytesHeld)
        return name + " holds " + std::to_string (bytesHeld) + " of the " + std::to_string (bytesPromised)
            + " bytes of audio its header promises; the output ends after " + samplesRead + " samples";

    if (framesStated >= 0 && framesRead < framesStated)
        return promised (framesStated);

    return {};
}
