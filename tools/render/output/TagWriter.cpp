/*
 * After an audio file is written, this rewrites its text tags and pictures with TagLib through an
 * open file descriptor, then reads them back. write() chooses a container from the format's
 * libsndfile codes, saves through the matching TagLib file class, reopens the file with a fresh
 * stream, and keeps only the texts whose stored property equals what was asked for. Every TagLib
 * stream gets its own duplicated descriptor rewound to the start. For WAV it also fills RIFF INFO
 * fields whose text is all Latin-1, and renames the ID3v2 chunk after saving. holds() checks
 * pictures through InputTags.
 */
#include "output/TagWriter.h"

#include "input/InputTags.h"
#include "input/TagFields.h"

#include <algorithm>
#include <cstring>
#include <sndfile.h>
#include <sys/stat.h>
#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

namespace
{
// A descriptor of the same file for one TagLib stream, which closes it. TagLib reads some
// types from where the stream stands when it opens, so it starts at the beginning.
int fromTheStart (int descriptor)
{
    // A duplicated descriptor shares its file offset with the original, so this rewind moves the
    // caller's offset too. The FileStream closes the copy and leaves the caller's descriptor open.
    const auto copy = ::dup (descriptor);

    if (copy >= 0)
        ::lseek (copy, 0, SEEK_SET);

    return copy;
}

enum class Container
{
    wav,
    aiff,
    flac,
    oggVorbis,
    opus,
    mp3
};

std::optional<Container> containerOf (const OutputFormat& format)
{
    // Any other major format has no container here, and write() then returns nullopt. Ogg is split
    // by its lossy subtype: Opus, or otherwise Vorbis.
    switch (format.majorFormat)
    {
        case SF_FORMAT_WAV: return Container::wav;
        case SF_FORMAT_AIFF: return Container::aiff;
        case SF_FORMAT_FLAC: return Container::flac;
        case SF_FORMAT_OGG: return format.lossySubtype == SF_FORMAT_OPUS ? Container::opus : Container::oggVorbis;
        case SF_FORMAT_MPEG: return Container::mp3;
        default: return std::nullopt;
    }
}

// ID3v2 keeps the software in TSSE, TagLib's ENCODING. Vorbis comments have no fixed name for
// it: these are the ones libsndfile reads, and wrote into these types before.
const char* softwareProperty (Container container)
{
    switch (container)
    {
        case Container::flac:
        case Container::oggVorbis: return "SOFTWARE";
        case Container::opus: return "ENCODER";
        case Container::wav:
        case Container::aiff:
        case Container::mp3: return TagFields::id3SoftwareProperty;
    }

    // This return is reached only by a value outside the enumerators.
    return TagFields::id3SoftwareProperty;
}

const char* propertyOf (const TagFields::Field& field, Container container)
{
    // A field with no property name is the software field, and its name depends on the container.
    return field.property != nullptr ? field.property : softwareProperty (container);
}

// RIFF INFO has no encoding of its own. mediainfo and exiftool read it as Latin-1 (TagLib's
// own default is UTF-8, but TagLib reads the ID3v2 chunk before it): a field is written in
// Latin-1 where its text is all Latin-1, and left to the ID3v2 chunk where it is not.
struct Latin1InfoText : TagLib::RIFF::Info::StringHandler
{
    // Text read from INFO goes through TagFields::textOf. Text written to it is rendered as
    // Latin-1, so only text that passes latin1Of is handed to the INFO tag.
    TagLib::String parse (const TagLib::ByteVector& data) const override { return TagFields::textOf (std::string (data.data(), data.size())); }
    TagLib::ByteVector render (const TagLib::String& text) const override { return text.data (TagLib::String::Latin1); }
};

// TagLib keeps one handler for the process; it is set before main(), while there is one thread.
const Latin1InfoText latin1InfoText;
// The comma expression installs the handler during static initialisation. save() names the bool so
// that it stays referenced.
const auto latin1InfoTextInstalled = (TagLib::RIFF::Info::Tag::setStringHandler (&latin1InfoText), true);

// exiftool reads the ID3v2 tag of a WAV from an 'id3 ' chunk only, as many editors write it;
// TagLib writes 'ID3 ', and TagLib and mediainfo read either.
void nameId3ChunkInLowerCase (int descriptor)
{
    // The walk returns quietly when the file is not RIFF/WAVE or when a read fails. pread and
    // pwrite leave the file offset alone.
    struct stat status
    {};
    char header[12];

    if (::fstat (descriptor, &status) != 0 || ::pread (descriptor, header, sizeof (header), 0) != sizeof (header)
        || std::memcmp (header, "RIFF", 4) != 0 || std::memcmp (header + 8, "WAVE", 4) != 0)
        return;

    // Each chunk has an 8-byte header: a 4-byte id, then a 32-bit little-endian size. Odd-sized
    // data is padded to an even length. A 7-byte chunk at offset 12 puts the next one at 12 + 8 +
    // 7 + 1 = 28. Only the first 'ID3 ' chunk is renamed.
    for (off_t at = 12; at + 8 <= status.st_size;)
    {
        unsigned char chunk[8];

        if (::pread (descriptor, chunk, sizeof (chunk), at) != sizeof (chunk))
            return;

        if (std::memcmp (chunk, "ID3 ", 4) == 0)
        {
            (void) ::pwrite (descriptor, "id3 ", 4, at);
            return;
        }

        // The top byte is widened to unsigned first, so that shifting it by 24 cannot overflow a
        // signed int.
        const auto size = static_cast<off_t> (chunk[4] | chunk[5] << 8 | chunk[6] << 16 | static_cast<uint32_t> (chunk[7]) << 24);
        at += 8 + size + (size & 1);
    }
}

TagLib::ID3v2::AttachedPictureFrame* id3Picture (const TagPicture& picture)
{
    // The tag that receives the frame through addFrame owns it. picture.type is cast straight to
    // TagLib's picture type, so it must use the same numbering.
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
    frame->setTextEncoding (TagLib::String::UTF8);
    frame->setType (static_cast<TagLib::ID3v2::AttachedPictureFrame::Type> (picture.type));
    frame->setMimeType (TagLib::String (picture.mimeType, TagLib::String::UTF8));
    frame->setDescription (TagLib::String (picture.description, TagLib::String::UTF8));
    frame->setPicture (TagLib::ByteVector (picture.data.data(), static_cast<unsigned int> (picture.data.size())));
    return frame;
}

TagLib::FLAC::Picture* flacPicture (const TagPicture& picture)
{
    auto* block = new TagLib::FLAC::Picture();
    block->setType (static_cast<TagLib::FLAC::Picture::Type> (picture.type));
    block->setMimeType (TagLib::String (picture.mimeType, TagLib::String::UTF8));
    block->setDescription (TagLib::String (picture.description, TagLib::String::UTF8));
    block->setData (TagLib::ByteVector (picture.data.data(), static_cast<unsigned int> (picture.data.size())));
    // Only the FLAC picture block carries size, colour depth and colour count. The ID3v2 frame
    // drops them.
    block->setWidth (picture.width);
    block->setHeight (picture.height);
    block->setColorDepth (picture.colourDepth);
    block->setNumColors (picture.coloursUsed);
    return block;
}

void addPictures (TagLib::ID3v2::Tag& tag, const std::vector<TagPicture>& pictures)
{
    for (const auto& picture : pictures)
        tag.addFrame (id3Picture (picture));
}

TagLib::PropertyMap propertiesOf (const TagWriter::Texts& texts, Container container)
{
    // Kinds that TagFields does not know are skipped. When two texts map to the same property, the
    // later one replaces the earlier.
    TagLib::PropertyMap properties;

    for (const auto& [kind, value] : texts)
        if (const auto* field = TagFields::fieldOf (kind))
            properties.replace (propertyOf (*field, container), TagFields::textOf (value));

    return properties;
}

// Every text tag is replaced: what libsndfile wrote of them (ID3v1 and Latin-1 ID3v2 in MP3,
// a software name with its own added) is gone.
bool save (int descriptor, Container container, const TagWriter::Texts& texts, const std::vector<TagPicture>& pictures)
{
    const auto properties = propertiesOf (texts, container);
    constexpr auto noAudioProperties = false;

    switch (container)
    {
        case Container::wav:
        {
            (void) latin1InfoTextInstalled;
            // Saving happens in an inner scope so the TagLib file and its stream are gone before
            // the chunk is renamed through the caller's descriptor. The rename runs only after a
            // successful save.
            auto saved = false;

            {
                TagLib::FileStream stream (fromTheStart (descriptor));
                TagLib::RIFF::WAV::File file (&stream, noAudioProperties);

                // An unreadable or read-only file makes write() return nullopt.
                if (! file.isValid() || file.readOnly())
                    return false;

                file.ID3v2Tag()->setProperties (properties);
                addPictures (*file.ID3v2Tag(), pictures);

                // INFO gets only the fields that have an INFO name and text that is all Latin-1.
                // Every text still goes into the ID3v2 tag.
                for (const auto& [kind, value] : texts)
                    if (const auto* field = TagFields::fieldOf (kind); field != nullptr && field->infoField != nullptr)
                        if (TagFields::latin1Of (TagFields::textOf (value)))
                            file.InfoTag()->setFieldText (field->infoField, TagFields::textOf (value));

                // AllTags writes both the ID3v2 chunk and INFO, StripOthers removes any other tag,
                // and ID3v2 is written as version 2.4.
                saved = file.save (TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers, TagLib::ID3v2::v4);
            }

            if (saved)
                nameId3ChunkInLowerCase (descriptor);

            return saved;
        }
        case Container::aiff:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::RIFF::AIFF::File file (&stream, noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            // An AIFF's tag() is its ID3v2 tag, so texts and pictures both go there.
            file.tag()->setProperties (properties);
            addPictures (*file.tag(), pictures);
            return file.save (TagLib::ID3v2::v4);
        }
        case Container::flac:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::FLAC::File file (&stream, TagLib::ID3v2::FrameFactory::instance(), noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            // The true argument creates the Vorbis comment when the file has none. The file owns
            // each picture block added to it.
            file.xiphComment (true)->setProperties (properties);

            for (const auto& picture : pictures)
                file.addPicture (flacPicture (picture));

            return file.save();
        }
        case Container::oggVorbis:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::Ogg::Vorbis::File file (&stream, noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            // Ogg types keep pictures as FLAC picture structures inside the Vorbis comment, which
            // takes ownership of them.
            file.tag()->setProperties (properties);

            for (const auto& picture : pictures)
                file.tag()->addPicture (flacPicture (picture));

            return file.save();
        }
        case Container::opus:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::Ogg::Opus::File file (&stream, noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            file.tag()->setProperties (properties);

            for (const auto& picture : pictures)
                file.tag()->addPicture (flacPicture (picture));

            return file.save();
        }
        case Container::mp3:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::MPEG::File file (&stream, TagLib::ID3v2::FrameFactory::instance(), noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            file.ID3v2Tag (true)->setProperties (properties);
            addPictures (*file.ID3v2Tag(), pictures);
            // Only ID3v2 is saved. Other tags, such as ID3v1, are stripped instead of being kept
            // alongside it.
            return file.save (TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
        }
    }

    return false;
}

// The tags as a reader of the type finds them.
TagLib::PropertyMap readBack (int descriptor, Container container)
{
    // The tag is reopened through a new stream after saving, so what comes back is what the file
    // holds. WAV is read from its ID3v2 chunk only, not from INFO.
    constexpr auto noAudioProperties = false;

    switch (container)
    {
        case Container::wav:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            const TagLib::RIFF::WAV::File file (&stream, noAudioProperties);
            return file.isValid() && file.hasID3v2Tag() ? file.ID3v2Tag()->properties() : TagLib::PropertyMap();
        }
        case Container::aiff:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::RIFF::AIFF::File file (&stream, noAudioProperties);
            return file.isValid() && file.hasID3v2Tag() ? file.tag()->properties() : TagLib::PropertyMap();
        }
        case Container::flac:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::FLAC::File file (&stream, TagLib::ID3v2::FrameFactory::instance(), noAudioProperties);
            return file.isValid() && file.hasXiphComment() ? file.xiphComment()->properties() : TagLib::PropertyMap();
        }
        case Container::oggVorbis:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::Ogg::Vorbis::File file (&stream, noAudioProperties);
            return file.isValid() ? file.tag()->properties() : TagLib::PropertyMap();
        }
        case Container::opus:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::Ogg::Opus::File file (&stream, noAudioProperties);
            return file.isValid() ? file.tag()->properties() : TagLib::PropertyMap();
        }
        case Container::mp3:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::MPEG::File file (&stream, TagLib::ID3v2::FrameFactory::instance(), noAudioProperties);
            return file.isValid() && file.hasID3v2Tag() ? file.ID3v2Tag()->properties() : TagLib::PropertyMap();
        }
    }

    return {};
}
} // namespace

// nullopt means the type has no tag writer here or the save failed. A list, possibly empty, holds
// the texts that read back unchanged.
std::optional<TagWriter::Texts> TagWriter::write (int descriptor, const OutputFormat& format, const Texts& texts, const std::vector<TagPicture>& pictures)
{
    const auto container = containerOf (format);

    if (! container || ! save (descriptor, *container, texts, pictures))
        return std::nullopt;

    const auto found = readBack (descriptor, *container);
    Texts kept;

    for (const auto& [kind, value] : texts)
        if (const auto* field = TagFields::fieldOf (kind))
            if (const auto entry = found.find (propertyOf (*field, *container)); entry != found.end() && entry->second == TagLib::StringList (TagFields::textOf (value)))
                kept.emplace_back (kind, value);

    return kept;
}

bool TagWriter::holds (int descriptor, const OutputFormat& format, const std::vector<TagPicture>& pictures)
{
    // The file is read with its major format combined with its lossy subtype, which is 0 for
    // lossless types. The result is true only for the same count of pictures in the same order,
    // matching on type, MIME type, description and bytes. Width and height are not compared.
    const auto found = InputTags::readFile (descriptor, format.majorFormat | format.lossySubtype).pictures;
    const auto same = [] (const TagPicture& a, const TagPicture& b) { return a.type == b.type && a.mimeType == b.mimeType && a.description == b.description && a.data == b.data; };
    return std::equal (pictures.begin(), pictures.end(), found.begin(), found.end(), same);
}
