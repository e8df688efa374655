// Tags from where taggers put them: the ID3v2 chunk of a WAV or AIFF file and the pictures of
// every type reach every output type that holds them, and text in chunks with no stated
// encoding reads the same in common readers (TagLib, mediainfo, exiftool) as in the input.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sndfile.h>
#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

using namespace RenderTest;

namespace
{
constexpr double sampleRate = 48000.0; // a rate every type writes

const char* const cafe = "Caf\xc3\xa9";
const char* const tokyoNight = "\xe6\x9d\xb1\xe4\xba\xac\xe3\x81\xae\xe5\xa4\x9c";
const char* const album = "Cupboards & Drawers";

struct Picture
{
    int type;
    std::string mimeType, description, data;

    bool operator== (const Picture& other) const { return type == other.type && mimeType == other.mimeType && description == other.description && data == other.data; }
};

// A front cover as taggers add it; TagLib keeps the bytes as they are, so they need not be a
// whole image.
const Picture cover { 3, "image/png", "front", std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string (3000, '\x5a') };

TagLib::String utf8 (const std::string& text)
{
    return TagLib::String (text, TagLib::String::UTF8);
}

TagLib::ByteVector bytes (const std::string& data)
{
    return TagLib::ByteVector (data.data(), static_cast<unsigned int> (data.size()));
}

void tagId3 (TagLib::ID3v2::Tag& tag)
{
    tag.setTitle (utf8 (cafe));
    tag.setArtist (utf8 (tokyoNight));
    tag.setAlbum (album);

    auto* frame = new TagLib::ID3v2::AttachedPictureFrame();
    frame->setType (TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setMimeType (cover.mimeType);
    frame->setDescription (cover.description);
    frame->setPicture (bytes (cover.data));
    tag.addFrame (frame);
}

TagLib::FLAC::Picture* flacCover()
{
    auto* picture = new TagLib::FLAC::Picture();
    picture->setType (TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType (cover.mimeType);
    picture->setDescription (cover.description);
    picture->setData (bytes (cover.data));
    return picture;
}

void tagXiph (TagLib::Ogg::XiphComment& comment)
{
    comment.setTitle (utf8 (cafe));
    comment.setArtist (utf8 (tokyoNight));
    comment.setAlbum (album);
    comment.addPicture (flacCover());
}

// Many editors name a WAV's ID3v2 chunk 'id3 '; TagLib writes 'ID3 '.
void renameChunk (const juce::File& file, const char* from, const char* to)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    const auto text = std::string (static_cast<const char*> (data.getData()), data.getSize());
    const auto at = text.find (from, 12);
    ASSERT_NE (at, std::string::npos);
    std::memcpy (static_cast<char*> (data.getData()) + at, to, 4);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

// An input of the given type with the title, artist, album and cover in that type's usual
// tag format, as taggers write them.
void writeTaggedInput (const juce::File& file)
{
    const auto type = file.getFileExtension().substring (1);
    const auto audio = testTone (2, 24000, sampleRate);
    const auto path = file.getFullPathName().toRawUTF8();

    if (type == "wav")
    {
        writeSoundFile (file, audio, sampleRate, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        TagLib::RIFF::WAV::File wav (path, false);
        tagId3 (*wav.ID3v2Tag());
        ASSERT_TRUE (wav.save (TagLib::RIFF::WAV::File::ID3v2));
        renameChunk (file, "ID3 ", "id3 ");
    }
    else if (type == "aiff")
    {
        writeSoundFile (file, audio, sampleRate, SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
        TagLib::RIFF::AIFF::File aiff (path, false);
        tagId3 (*aiff.tag());
        ASSERT_TRUE (aiff.save());
    }
    else if (type == "mp3")
    {
        writeSoundFile (file, audio, sampleRate, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
        TagLib::MPEG::File mp3 (path, false);
        mp3.strip();
        tagId3 (*mp3.ID3v2Tag (true));
        ASSERT_TRUE (mp3.save (TagLib::MPEG::File::ID3v2));
    }
    else if (type == "flac")
    {
        writeSoundFile (file, audio, sampleRate, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
        TagLib::FLAC::File flac (path, false);
        auto* comment = flac.xiphComment (true);
        comment->setTitle (utf8 (cafe));
        comment->setArtist (utf8 (tokyoNight));
        comment->setAlbum (album);
        flac.addPicture (flacCover());
        ASSERT_TRUE (flac.save());
    }
    else if (type == "ogg")
    {
        writeSoundFile (file, audio, sampleRate, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        TagLib::Ogg::Vorbis::File ogg (path, false);
        tagXiph (*ogg.tag());
        ASSERT_TRUE (ogg.save());
    }
    else if (type == "opus")
    {
        writeSoundFile (file, audio, sampleRate, SF_FORMAT_OGG | SF_FORMAT_OPUS);
        TagLib::Ogg::Opus::File opus (path, false);
        tagXiph (*opus.tag());
        ASSERT_TRUE (opus.save());
    }
    else
        FAIL() << "no tagged input of type " << type;
}

std::vector<Picture> picturesOf (const TagLib::ID3v2::Tag* tag)
{
    std::vector<Picture> pictures;

    if (tag != nullptr)
        for (const auto* frame : tag->frameList ("APIC"))
            if (const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*> (frame))
                pictures.push_back ({ apic->type(), apic->mimeType().to8Bit (true), apic->description().to8Bit (true),
                                      std::string (apic->picture().data(), apic->picture().size()) });

    return pictures;
}

std::vector<Picture> picturesOf (const TagLib::List<TagLib::FLAC::Picture*>& blocks)
{
    std::vector<Picture> pictures;

    for (const auto* block : blocks)
        pictures.push_back ({ block->type(), block->mimeType().to8Bit (true), block->description().to8Bit (true), std::string (block->data().data(), block->data().size()) });

    return pictures;
}

// The pictures of a file as a player of its type finds them.
std::vector<Picture> picturesIn (const juce::File& file)
{
    const auto type = file.getFileExtension().substring (1);
    const auto path = file.getFullPathName().toRawUTF8();

    if (type == "wav")
    {
        TagLib::RIFF::WAV::File wav (path, false);
        return picturesOf (wav.hasID3v2Tag() ? wav.ID3v2Tag() : nullptr);
    }

    if (type == "aiff")
    {
        TagLib::RIFF::AIFF::File aiff (path, false);
        return picturesOf (aiff.hasID3v2Tag() ? aiff.tag() : nullptr);
    }

    if (type == "mp3")
    {
        TagLib::MPEG::File mp3 (path, false);
        return picturesOf (mp3.hasID3v2Tag() ? mp3.ID3v2Tag() : nullptr);
    }

    if (type == "flac")
    {
        TagLib::FLAC::File flac (path, false);
        return picturesOf (flac.pictureList());
    }

    if (type == "ogg")
    {
        TagLib::Ogg::Vorbis::File ogg (path, false);
        return ogg.isValid() ? picturesOf (ogg.tag()->pictureList()) : std::vector<Picture>();
    }

    TagLib::Ogg::Opus::File opus (path, false);
    return opus.isValid() ? picturesOf (opus.tag()->pictureList()) : std::vector<Picture>();
}

juce::String property (const juce::File& file, const char* name)
{
    const TagLib::FileRef reader (file.getFullPathName().toRawUTF8(), false);

    if (reader.isNull())
        return "(unreadable)";

    const auto properties = reader.file()->properties();
    const auto entry = properties.find (name);
    return entry == properties.end() ? "(none)" : juce::String::fromUTF8 (entry->second.toString (" | ").toCString (true));
}

const char* const outputTypes[] = { "wav", "flac", "aiff", "ogg", "opus", "mp3" };
} // namespace

TEST (RenderTags, TagsAndCoverArtFromEveryTaggersFormatReachEveryOutputType)
{
    ScratchFolder scratch;

    // Where taggers put the tags of each type: a WAV's 'id3 ' chunk and an AIFF's ID3 chunk
    // (which libsndfile does not read), ID3v2 in MP3, Vorbis comments with a FLAC picture
    // block or a METADATA_BLOCK_PICTURE.
    for (const auto* input : { "tagged.wav", "tagged.aiff", "tagged.mp3", "tagged.flac", "tagged.ogg" })
    {
        writeTaggedInput (scratch / input);
        ASSERT_EQ (picturesIn (scratch / input), std::vector<Picture> { cover }) << input;

        for (const auto* type : outputTypes)
        {
            const auto output = juce::String (input).replace (".", "-") + "." + type;
            SCOPED_TRACE (juce::String (input) + " to " + output);

            const auto result = render ({ input, "-o", output }, scratch.folder);
            ASSERT_EQ (result.exitCode, 0) << result.err;

            EXPECT_EQ (property (scratch / output, "TITLE"), juce::String::fromUTF8 (cafe));
            EXPECT_EQ (property (scratch / output, "ARTIST"), juce::String::fromUTF8 (tokyoNight));
            EXPECT_EQ (property (scratch / output, "ALBUM"), album);
            EXPECT_EQ (picturesIn (scratch / output), std::vector<Picture> { cover });

            EXPECT_TRUE (result.out.contains (" with its title, artist, album, cover art")) << result.out;
            EXPECT_FALSE (result.err.contains ("cannot hold")) << result.err;
        }
    }
}

TEST (RenderTags, AnId3TextWinsOverTheSameRiffInfoFieldAndInfoFillsTheRest)
{
    ScratchFolder scratch;
    const auto input = scratch / "both.wav";
    SF_INFO info {};
    info.samplerate = static_cast<int> (sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    auto* handle = sf_open (input.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (handle, nullptr);
    sf_set_string (handle, SF_STR_TITLE, "Cafe"); // an INFO field cut down to ASCII
    sf_set_string (handle, SF_STR_COMMENT, "slammed twice");
    const std::vector<float> silence (24000, 0.0f);
    sf_writef_float (handle, silence.data(), 24000);
    sf_close (handle);

    {
        TagLib::RIFF::WAV::File wav (input.getFullPathName().toRawUTF8(), false);
        wav.ID3v2Tag()->setTitle (utf8 (cafe));
        ASSERT_TRUE (wav.save (TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripNone));
    }

    for (const auto* output : { "both.flac", "both-out.wav" })
    {
        SCOPED_TRACE (output);
        const auto result = render ({ "both.wav", "-o", output }, scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (property (scratch / output, "TITLE"), juce::String::fromUTF8 (cafe));
        EXPECT_EQ (property (scratch / output, "COMMENT"), "slammed twice");
        EXPECT_TRUE (result.out.contains (" with its title, comment")) << result.out;
    }
}

namespace
{
// What a reader program shows of a file: its output, run in `folder`.
juce::String shown (const juce::StringArray& command, const juce::File& folder)
{
    auto arguments = command;
    arguments.remove (0);
    const auto result = run (command[0], arguments, folder);
    EXPECT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << ": " << result.err;
    return result.out.trim();
}
} // namespace

// RIFF INFO and AIFF's NAME, AUTH, ... chunks have no encoding of their own: readers pick
// one (mediainfo Latin-1 for both, exiftool Latin-1 for INFO and Mac Roman for AIFF). Every
// reader shows the input's text, and none shows it garbled.
TEST (RenderTags, WavAndAiffTextReadsTheSameInTagLibMediainfoAndExiftool)
{
    ScratchFolder scratch;
    writeTaggedInput (scratch / "tagged.flac");

    for (const auto* output : { "out.wav", "out.aiff" })
    {
        SCOPED_TRACE (output);
        // 24-bit: mediainfo 23.04 reads no ID3 chunk from AIFC, the form a 32-bit float AIFF takes.
        ASSERT_EQ (render ({ "tagged.flac", "-o", output, "--bits", "24" }, scratch.folder).exitCode, 0);
        const auto expected = juce::String::fromUTF8 (cafe) + "|" + juce::String::fromUTF8 (tokyoNight) + "|" + album;

        EXPECT_EQ (property (scratch / output, "TITLE") + "|" + property (scratch / output, "ARTIST") + "|" + property (scratch / output, "ALBUM"), expected);
        EXPECT_EQ (shown ({ "mediainfo", "--Inform=General;%Title%|%Performer%|%Album%", output }, scratch.folder), expected);

        // exiftool names each chunk's fields in its own group; every one that holds the title,
        // artist or album must show it as it is.
        const auto lines = juce::StringArray::fromLines (shown ({ "exiftool", "-a", "-G1", "-s", "-Title", "-Name", "-Artist", "-Author", "-Album", "-Product", output }, scratch.folder));
        std::map<juce::String, juce::StringArray> valuesByField;

        for (const auto& line : lines)
        {
            const auto field = line.fromFirstOccurrenceOf ("]", false, false).upToFirstOccurrenceOf (":", false, false).trim();
            valuesByField[field].add (line.fromFirstOccurrenceOf (": ", false, false));
        }

        const std::pair<const char*, juce::StringArray> meanings[] = {
            { cafe, { "Title", "Name" } },
            { tokyoNight, { "Artist", "Author" } },
            { album, { "Album", "Product" } },
        };

        for (const auto& [text, fields] : meanings)
        {
            juce::StringArray values;

            for (const auto& field : fields)
                values.addArray (valuesByField[field]);

            EXPECT_FALSE (values.isEmpty()) << lines.joinIntoString ("\n");

            for (const auto& value : values)
                EXPECT_EQ (value, juce::String::fromUTF8 (text)) << lines.joinIntoString ("\n");
        }
    }
}
