#include "output/TagWriter.h"

#include <sndfile.h>
#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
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

struct TagField
{
    int kind;
    const char* property;  // TagLib's name, which it maps to each tag format's own
    const char* infoField; // RIFF INFO's, for WAV; it has none for a licence
};

const TagField fields[] = {
    { SF_STR_TITLE, "TITLE", "INAM" },
    { SF_STR_COPYRIGHT, "COPYRIGHT", "ICOP" },
    { SF_STR_SOFTWARE, nullptr, "ISFT" }, // see softwareProperty
    { SF_STR_ARTIST, "ARTIST", "IART" },
    { SF_STR_COMMENT, "COMMENT", "ICMT" },
    { SF_STR_DATE, "DATE", "ICRD" },
    { SF_STR_ALBUM, "ALBUM", "IPRD" },
    { SF_STR_LICENSE, "LICENSE", nullptr },
    { SF_STR_TRACKNUMBER, "TRACKNUMBER", "ITRK" },
    { SF_STR_GENRE, "GENRE", "IGNR" },
};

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
        case Container::mp3: return "ENCODING";
    }

    return "ENCODING";
}

const TagField* fieldOf (int kind)
{
    for (const auto& field : fields)
        if (field.kind == kind)
            return &field;

    return nullptr;
}

// Tags read from WAV and AIFF files are often Latin-1 rather than UTF-8.
TagLib::String tagText (const std::string& bytes)
{
    const TagLib::String text (bytes, TagLib::String::UTF8);
    return text.to8Bit (true) == bytes ? text : TagLib::String (bytes, TagLib::String::Latin1);
}

// RIFF INFO text as UTF-8, as libsndfile writes it; TagLib's own choice is Latin-1, which
// would turn every other character into '?'.
struct Utf8InfoText : TagLib::RIFF::Info::StringHandler
{
    TagLib::String parse (const TagLib::ByteVector& data) const override { return TagLib::String (data, TagLib::String::UTF8); }
    TagLib::ByteVector render (const TagLib::String& text) const override { return text.data (TagLib::String::UTF8); }
};

void useUtf8InfoText()
{
    static Utf8InfoText handler;
    static const auto installed = (TagLib::RIFF::Info::Tag::setStringHandler (&handler), true);
    (void) installed;
}

TagLib::PropertyMap propertiesOf (const TagWriter::Texts& texts, Container container)
{
    TagLib::PropertyMap properties;

    for (const auto& [kind, value] : texts)
        if (const auto* field = fieldOf (kind))
            properties.replace (field->property != nullptr ? field->property : softwareProperty (container), tagText (value));

    return properties;
}

// Every text tag is replaced: what libsndfile wrote of them (ID3v1 and Latin-1 ID3v2 in MP3,
// a software name with its own added) is gone.
bool save (int descriptor, Container container, const TagWriter::Texts& texts)
{
    const auto properties = propertiesOf (texts, container);
    constexpr auto noAudioProperties = false;

    switch (container)
    {
        case Container::wav:
        {
            useUtf8InfoText();
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::RIFF::WAV::File file (&stream, noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            file.ID3v2Tag()->setProperties (properties);

            for (const auto& [kind, value] : texts)
                if (const auto* field = fieldOf (kind); field != nullptr && field->infoField != nullptr)
                    file.InfoTag()->setFieldText (field->infoField, tagText (value));

            return file.save (TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers, TagLib::ID3v2::v4);
        }
        case Container::aiff:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::RIFF::AIFF::File file (&stream, noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            file.tag()->setProperties (properties);
            return file.save (TagLib::ID3v2::v4);
        }
        case Container::flac:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::FLAC::File file (&stream, TagLib::ID3v2::FrameFactory::instance(), noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            file.xiphComment (true)->setProperties (properties);
            return file.save();
        }
        case Container::oggVorbis:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::Ogg::Vorbis::File file (&stream, noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            file.tag()->setProperties (properties);
            return file.save();
        }
        case Container::opus:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::Ogg::Opus::File file (&stream, noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            file.tag()->setProperties (properties);
            return file.save();
        }
        case Container::mp3:
        {
            TagLib::FileStream stream (fromTheStart (descriptor));
            TagLib::MPEG::File file (&stream, TagLib::ID3v2::FrameFactory::instance(), noAudioProperties);

            if (! file.isValid() || file.readOnly())
                return false;

            file.ID3v2Tag (true)->setProperties (properties);
            return file.save (TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
        }
    }

    return false;
}

// The tags as a reader of the type finds them.
TagLib::PropertyMap readBack (int descriptor, Container container)
{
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

std::optional<TagWriter::Texts> TagWriter::write (int descriptor, const OutputFormat& format, const Texts& texts)
{
    const auto container = containerOf (format);

    if (! container || ! save (descriptor, *container, texts))
        return std::nullopt;

    const auto found = readBack (descriptor, *container);
    Texts kept;

    for (const auto& [kind, value] : texts)
        if (const auto* field = fieldOf (kind))
        {
            const auto property = field->property != nullptr ? field->property : softwareProperty (*container);

            if (const auto entry = found.find (property); entry != found.end() && entry->second == TagLib::StringList (tagText (value)))
                kept.emplace_back (kind, value);
        }

    return kept;
}
