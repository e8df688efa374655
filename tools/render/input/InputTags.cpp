/*
 * Reads the ID3v2 texts and embedded pictures of an input through TagLib without moving
 * libsndfile's place in it. readFile and readMemory each wrap their bytes in a ReadOnlyStream
 * whose reads go through a positional callback. read picks the TagLib file class from libsndfile's
 * major format (and Ogg subformat), collecting texts with addId3 and pictures with pictureOf.
 * Formats outside that switch, such as RF64, give an empty result. addTo then merges the findings
 * into AudioMetadata in TagFields::all() order.
 */
#include "input/InputTags.h"

#include "input/TagFields.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sndfile.h>
#include <sys/stat.h>
#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

namespace
{
// A read-only TagLib stream over bytes that are read by position: the reader's file through
// pread() (so libsndfile's place in it does not move) or bytes in memory.
class ReadOnlyStream : public TagLib::IOStream
{
public:
    using ReadAt = std::function<long (char* destination, long count, long offset)>;

    ReadOnlyStream (long totalSize, ReadAt reader) : size (totalSize), readAt (std::move (reader)) {}

    TagLib::FileName name() const override { return "input"; }

    TagLib::ByteVector readBlock (unsigned long length) override
    {
        // Reads are cut to the bytes left: with size 100 and position 90, a request for 64 reads
        // 10. A position at or past size reads nothing and skips the callback.
        const auto left = static_cast<unsigned long> (std::max<long> (0, size - position));
        const auto count = static_cast<long> (std::min (length, left));
        TagLib::ByteVector block (static_cast<unsigned int> (count), 0);
        const auto got = count > 0 ? readAt (block.data(), count, position) : 0;
        // A short or failed read shrinks the block to what arrived, and position advances only by
        // that, so TagLib sees the stream end where the data ends.
        block.resize (static_cast<unsigned int> (std::max<long> (got, 0)));
        position += block.size();
        return block;
    }

    // Write calls are ignored: the stream only serves reads, and readOnly() reports that.
    void writeBlock (const TagLib::ByteVector&) override {}
    void insert (const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock (unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }

    void seek (long offset, Position from) override
    {
        // Offsets count from the start, the current position or size: seek(-10, End) on 100 bytes
        // lands at 90. Position never goes below 0 but may pass size, where readBlock returns
        // empty blocks.
        const auto base = from == Current ? position : from == End ? size
                                                                   : 0;
        position = std::max<long> (0, base + offset);
    }

    long tell() const override { return position; }
    long length() override { return size; }
    void truncate (long) override {}

private:
    long size, position = 0;
    ReadAt readAt;
};

TagPicture pictureOf (const TagLib::ID3v2::AttachedPictureFrame& frame)
{
    TagPicture picture;
    picture.type = static_cast<int> (frame.type());
    // to8Bit(true) yields UTF-8. ID3 picture frames carry no dimensions, so the width, height and
    // colour fields keep TagPicture's defaults.
    picture.mimeType = frame.mimeType().to8Bit (true);
    picture.description = frame.description().to8Bit (true);
    picture.data.assign (frame.picture().data(), frame.picture().size());
    return picture;
}

TagPicture pictureOf (const TagLib::FLAC::Picture& block)
{
    TagPicture picture;
    picture.type = static_cast<int> (block.type());
    picture.mimeType = block.mimeType().to8Bit (true);
    picture.description = block.description().to8Bit (true);
    picture.data.assign (block.data().data(), block.data().size());
    picture.width = block.width();
    picture.height = block.height();
    picture.colourDepth = block.colorDepth();
    picture.coloursUsed = block.numColors();
    return picture;
}

void addId3 (InputTags& found, const TagLib::ID3v2::Tag& tag)
{
    const auto properties = tag.properties();

    for (const auto& field : TagFields::all())
    {
        // A field with no property name of its own is looked up under
        // TagFields::id3SoftwareProperty; empty values are skipped, and several values are joined
        // with "; ".
        const auto entry = properties.find (field.property != nullptr ? field.property : TagFields::id3SoftwareProperty);

        if (entry != properties.end() && ! entry->second.toString().isEmpty())
            found.texts.emplace_back (field.kind, entry->second.toString ("; ").to8Bit (true));
    }

    // Only APIC frames that cast to AttachedPictureFrame are taken; any other frame under that id
    // is passed over.
    for (const auto* frame : tag.frameList ("APIC"))
        if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*> (frame))
            found.pictures.push_back (pictureOf (*picture));
}

void addPictures (InputTags& found, const TagLib::List<TagLib::FLAC::Picture*>& blocks)
{
    for (const auto* block : blocks)
        found.pictures.push_back (pictureOf (*block));
}

InputTags read (TagLib::IOStream& stream, int soundFileFormat)
{
    // Passed as TagLib's readProperties argument: only tags are parsed, not audio properties.
    constexpr auto noAudioProperties = false;
    InputTags found;

    switch (soundFileFormat & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        {
            TagLib::RIFF::WAV::File file (&stream, noAudioProperties);

            if (file.isValid() && file.hasID3v2Tag())
                addId3 (found, *file.ID3v2Tag());

            break;
        }
        case SF_FORMAT_AIFF:
        {
            TagLib::RIFF::AIFF::File file (&stream, noAudioProperties);

            if (file.isValid() && file.hasID3v2Tag())
                addId3 (found, *file.tag());

            break;
        }
        case SF_FORMAT_MPEG:
        {
            TagLib::MPEG::File file (&stream, TagLib::ID3v2::FrameFactory::instance(), noAudioProperties);

            if (file.isValid() && file.hasID3v2Tag())
                addId3 (found, *file.ID3v2Tag());

            break;
        }
        case SF_FORMAT_FLAC:
        {
            TagLib::FLAC::File file (&stream, TagLib::ID3v2::FrameFactory::instance(), noAudioProperties);

            if (file.isValid())
                addPictures (found, file.pictureList());

            break;
        }
        case SF_FORMAT_OGG:
        {
            // Ogg is split by libsndfile's subformat; Ogg streams other than Opus and Vorbis give
            // nothing.
            if ((soundFileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS)
            {
                TagLib::Ogg::Opus::File file (&stream, noAudioProperties);

                if (file.isValid() && file.tag() != nullptr)
                    addPictures (found, file.tag()->pictureList());
            }
            else if ((soundFileFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS)
            {
                TagLib::Ogg::Vorbis::File file (&stream, noAudioProperties);

                if (file.isValid() && file.tag() != nullptr)
                    addPictures (found, file.tag()->pictureList());
            }

            break;
        }
        default: break;
    }

    return found;
}
} // namespace

InputTags InputTags::readFile (int descriptor, int soundFileFormat)
{
    struct stat status
    {};

    // A failed fstat or a descriptor that is not a regular file, such as a pipe, gives empty tags.
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
        return {};

    // TagLib keeps WAV and AIFF chunk offsets in 32 bits: in a longer file a chunk that ends
    // past 4 GiB wraps its offset to the start, and its chunk list goes round for ever. Those
    // types cannot place a chunk there anyway, so their files are shown no longer than that.
    const auto type = soundFileFormat & SF_FORMAT_TYPEMASK;
    const auto chunkOffsetsOf32Bits = type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX || type == SF_FORMAT_AIFF;
    // For example, a 5 GiB WAV is shown as 0xffffffff bytes, while FLAC, MP3 and Ogg keep their
    // full size.
    const auto size = chunkOffsetsOf32Bits ? std::min<long> (status.st_size, 0xffffffffL) : static_cast<long> (status.st_size);

    ReadOnlyStream stream (size, [descriptor] (char* destination, long count, long offset) {
        long done = 0;

        while (done < count)
        {
            // Loops because pread may return fewer bytes than asked; EINTR retries, while end of
            // file or another error stops the loop and returns the count read so far.
            const auto got = ::pread (descriptor, destination + done, static_cast<size_t> (count - done), offset + done);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            done += got;
        }

        return done;
    });

    return read (stream, soundFileFormat);
}

InputTags InputTags::readMemory (const void* data, size_t size, int soundFileFormat)
{
    const auto* bytes = static_cast<const char*> (data);
    ReadOnlyStream stream (static_cast<long> (size), [bytes] (char* destination, long count, long offset) {
        // readBlock calls this only with count > 0 and with offset + count no larger than size.
        std::memcpy (destination, bytes + offset, static_cast<size_t> (count));
        return count;
    });

    return read (stream, soundFileFormat);
}

void InputTags::addTo (AudioMetadata& metadata) const
{
    std::vector<std::pair<int, std::string>> merged;

    // Rebuilds texts in TagFields::all() order with one text per kind: the first ID3 text of that
    // kind, or else the first one libsndfile read. Texts of kinds not in that list are dropped.
    for (const auto& field : TagFields::all())
    {
        const auto byKind = [&field] (const auto& text) { return text.first == field.kind; };

        if (const auto id3 = std::find_if (texts.begin(), texts.end(), byKind); id3 != texts.end())
            merged.push_back (*id3);
        else if (const auto own = std::find_if (metadata.texts.begin(), metadata.texts.end(), byKind); own != metadata.texts.end())
            merged.push_back (*own);
    }

    metadata.texts = std::move (merged);
    // Pictures are appended after any already in metadata, not merged or deduplicated.
    metadata.pictures.insert (metadata.pictures.end(), pictures.begin(), pictures.end());
}
