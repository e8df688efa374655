// What an audio file carries besides its sound comes through a render: loop points and
// instrument data, cue markers, broadcast info and text tags, at the same positions.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/xiphcomment.h>

using namespace RenderTest;

namespace
{
using BroadcastInfo = SF_BROADCAST_INFO_VAR (256);

// Metadata as libsndfile reads it from one file. The has flags record whether the matching
// sf_command succeeded, because a zeroed struct cannot tell a missing chunk from one holding
// zeros.
struct Metadata
{
    SF_INSTRUMENT instrument {};
    bool hasInstrument = false;
    std::vector<SF_CUE_POINT> cues;
    BroadcastInfo broadcast {};
    bool hasBroadcast = false;
    juce::StringPairArray texts;
};

// Every text tag, by plinker-render's names and in the order it names them.
const std::pair<int, const char*> textKinds[] = {
    { SF_STR_TITLE, "title" },
    { SF_STR_COPYRIGHT, "copyright" },
    { SF_STR_SOFTWARE, "software" },
    { SF_STR_ARTIST, "artist" },
    { SF_STR_COMMENT, "comment" },
    { SF_STR_DATE, "date" },
    { SF_STR_ALBUM, "album" },
    { SF_STR_LICENSE, "license" },
    { SF_STR_TRACKNUMBER, "track number" },
    { SF_STR_GENRE, "genre" },
};

// Reads every kind of metadata the tests compare. A file that fails to open yields an empty
// Metadata instead of stopping the test, so its absent fields then fail the comparisons that
// follow.
Metadata readMetadata (const juce::File& file)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    Metadata metadata;

    if (handle == nullptr)
        return metadata;

    metadata.hasInstrument = sf_command (handle, SFC_GET_INSTRUMENT, &metadata.instrument, sizeof (metadata.instrument)) == SF_TRUE;

    SF_CUES cues {};

    // Cues are copied only when the command succeeds, and cue_count limits the copy out of the
    // fixed-size cue array.
    if (sf_command (handle, SFC_GET_CUE, &cues, sizeof (cues)) == SF_TRUE)
        metadata.cues.assign (cues.cue_points, cues.cue_points + cues.cue_count);

    metadata.hasBroadcast = sf_command (handle, SFC_GET_BROADCAST_INFO, &metadata.broadcast, sizeof (metadata.broadcast)) == SF_TRUE;

    // Tags are stored under the names in textKinds, so the keys match the words plinker-render
    // prints. A kind the file lacks is left absent, not stored as an empty string.
    for (const auto& [kind, name] : textKinds)
        if (const auto* text = sf_get_string (handle, kind))
            metadata.texts.set (name, juce::String::fromUTF8 (text));

    sf_close (handle);
    return metadata;
}

// A sampler's file: a forward loop and a root note, three named cue markers, broadcast
// info and tags, around a second of stereo audio.
void writeSamplerFile (const juce::File& file, int sampleRate = 44100)
{
    // Writes 24-bit PCM WAV with stereo audio, so the instrument, cue and broadcast chunks all
    // have a place in the file.
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);

    SF_INSTRUMENT instrument {};
    // These values are checked after the render. The loop runs from 11025 to 33075 frames, which
    // at 44100 Hz is a quarter to three quarters of a second.
    instrument.basenote = 57;
    instrument.detune = 12;
    instrument.velocity_lo = 1;
    instrument.velocity_hi = 127;
    instrument.key_lo = 50;
    instrument.key_hi = 70;
    instrument.loop_count = 1;
    instrument.loops[0] = { SF_LOOP_FORWARD, 11025, 33075, 0 };
    EXPECT_EQ (sf_command (handle, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument)), SF_TRUE);

    SF_CUES cues {};
    cues.cue_count = 3;
    // All three positions fall inside the 44100 frames written below, so they stay valid in a
    // render of the same length.
    const uint32_t positions[] = { 0, 22050, 40000 };

    for (uint32_t i = 0; i < 3; ++i)
    {
        auto& cue = cues.cue_points[i];
        // Indexes count from 1, and each cue is named "marker 1" to "marker 3". The render test
        // compares these names one by one.
        cue.indx = static_cast<int32_t> (i + 1);
        cue.position = positions[i];
        cue.fcc_chunk = 0x61746164; // "data"
        cue.sample_offset = positions[i];
        std::snprintf (cue.name, sizeof (cue.name), "marker %u", i + 1);
    }

    EXPECT_EQ (sf_command (handle, SFC_SET_CUE, &cues, sizeof (cues)), SF_TRUE);

    BroadcastInfo broadcast {};
    // Both strings are shorter than their fields, so strncpy leaves a terminator, which
    // EXPECT_STREQ on the output depends on.
    std::strncpy (broadcast.description, "Kitchen drawer, slammed", sizeof (broadcast.description));
    std::strncpy (broadcast.originator, "Field recorder", sizeof (broadcast.originator));
    // Date and time fill their fields without an end mark, as the chunk has them.
    std::memcpy (broadcast.origination_date, "2024-05-01", sizeof (broadcast.origination_date));
    std::memcpy (broadcast.origination_time, "12:34:56", sizeof (broadcast.origination_time));
    broadcast.time_reference_low = 123456789;
    EXPECT_EQ (sf_command (handle, SFC_SET_BROADCAST_INFO, &broadcast, sizeof (broadcast)), SF_TRUE);

    // Sets four of the ten text kinds. In textKinds order they are title, artist, comment and
    // date, the list the first test expects on plinker-render's line.
    sf_set_string (handle, SF_STR_TITLE, "Drawer");
    sf_set_string (handle, SF_STR_ARTIST, "The Kitchen");
    sf_set_string (handle, SF_STR_COMMENT, "slammed twice");
    sf_set_string (handle, SF_STR_DATE, "2024");

    // Always 44100 frames: one second at the default rate, shorter or longer at other rates.
    const auto audio = testTone (2, 44100, sampleRate);
    std::vector<float> interleaved;

    // libsndfile takes frames interleaved, with every channel of frame i written before frame i+1.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            interleaved.push_back (audio.getSample (channel, i));

    EXPECT_EQ (sf_writef_float (handle, interleaved.data(), audio.getNumSamples()), audio.getNumSamples());
    sf_close (handle);
}
// Every text tag as a tagger fills them in: a date in full, a genre that is none of ID3v1's
// list, text beyond Latin-1 and over two lines. libsndfile writes all ten into FLAC only.
void writeFullyTaggedFlac (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, bool withTags)
{
    SF_INFO info {};
    info.samplerate = static_cast<int> (sampleRate);
    info.channels = audio.getNumChannels();
    // FLAC is used because, as the comment above says, libsndfile writes all ten text kinds into
    // FLAC only.
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);

    const std::pair<int, const char*> tags[] = {
        { SF_STR_TITLE, "Schublade \xe2\x80\x93 \xc5\x81\xc3\xb3"
                        "d\xc5\xba, take 2" },
        { SF_STR_COPYRIGHT, "\xc2\xa9 2024 The Kitchen" },
        { SF_STR_SOFTWARE, "Field Recorder" },
        { SF_STR_ARTIST, "The Kitchen" },
        { SF_STR_COMMENT, "slammed twice,\nthe second time louder" },
        { SF_STR_DATE, "2024-05-01" },
        { SF_STR_ALBUM, "Cupboards & Drawers" },
        { SF_STR_LICENSE, "CC BY 4.0" },
        { SF_STR_TRACKNUMBER, "7/12" },
        { SF_STR_GENRE, "Found Sound" },
    };

    // With withTags false no tag is set and each check passes without calling sf_set_string. The
    // result is an untagged file with the same audio, used in the last loop of the third test.
    for (const auto& [kind, text] : tags)
        EXPECT_TRUE (! withTags || sf_set_string (handle, kind, text) == 0) << text;

    std::vector<float> interleaved;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            interleaved.push_back (audio.getSample (channel, i));

    EXPECT_EQ (sf_writef_float (handle, interleaved.data(), audio.getNumSamples()), audio.getNumSamples());
    sf_close (handle);

    // libsndfile adds its own name to the software; other programs do not.
    if (withTags)
    {
        // Reopens the closed file with TagLib without reading audio properties, so the SOFTWARE
        // value becomes the one given here.
        TagLib::FLAC::File flac (file.getFullPathName().toRawUTF8(), false);
        flac.xiphComment()->addField ("SOFTWARE", "Field Recorder 3.1");
        EXPECT_TRUE (flac.save());
    }
}

// The text tags of a file as TagLib reads them, by plinker-render's names. Each type keeps
// the software in a field of its own.
std::map<juce::String, juce::String> textTagsReadByTagLib (const juce::File& file, const char* softwareField)
{
    std::map<juce::String, juce::String> tags;
    // TagLib reads only the tags here, not the audio properties. An unknown or unreadable file
    // gives a null reference.
    const TagLib::FileRef reader (file.getFullPathName().toRawUTF8(), false);

    // An empty map makes every expected tag show as "(none)" in the comparison.
    if (reader.isNull())
        return tags;

    const auto properties = reader.file()->properties();
    // Pairs plinker-render's names with TagLib property keys. Only the software key differs from
    // one type to another, so it is passed in.
    const std::pair<const char*, const char*> fields[] = {
        { "title", "TITLE" },
        { "copyright", "COPYRIGHT" },
        { "software", softwareField },
        { "artist", "ARTIST" },
        { "comment", "COMMENT" },
        { "date", "DATE" },
        { "album", "ALBUM" },
        { "license", "LICENSE" },
        { "track number", "TRACKNUMBER" },
        { "genre", "GENRE" },
    };

    for (const auto& [name, field] : fields)
        if (const auto entry = properties.find (field); entry != properties.end())
            tags[name] = juce::String::fromUTF8 (entry->second.toString (" | ").toCString (true));

    return tags;
}

// What plinker-render names of a file's metadata: loops, cues and broadcast info as
// libsndfile reads them, then the text tags.
juce::StringArray namesOf (const Metadata& metadata, const std::map<juce::String, juce::String>& texts)
{
    // The order must match plinker-render's own: loops, cues, broadcast info, then text tags in
    // textKinds order. The tests compare the joined strings, so order counts.
    juce::StringArray names;

    // An instrument chunk with no loop does not count as loop points.
    if (metadata.hasInstrument && metadata.instrument.loop_count > 0)
        names.add ("loop points");

    if (! metadata.cues.empty())
        names.add ("cue markers");

    if (metadata.hasBroadcast)
        names.add ("broadcast info");

    // Text tags come from the separate map, so a caller can pass TagLib's reading filtered to the
    // tags that arrived unchanged.
    for (const auto& [kind, name] : textKinds)
        if (texts.count (name) > 0)
            names.add (name);

    return names;
}

// The list after `lead` on the line of `text` that holds it, up to `end` (or the line's end).
juce::String listAfter (const juce::String& text, const juce::String& lead, const juce::String& end = {})
{
    // An absent lead gives an empty string, which equals the join of an empty kept or dropped
    // list.
    if (! text.contains (lead))
        return {};

    const auto line = text.fromFirstOccurrenceOf (lead, false, false).upToFirstOccurrenceOf ("\n", false, false);
    // With end " of '", a line "... cannot hold the loop points, cue markers of 'x'" gives "loop
    // points, cue markers".
    return end.isEmpty() ? line : line.upToLastOccurrenceOf (end, false, false);
}
} // namespace

TEST (RenderMetadata, LoopsCuesBroadcastInfoAndTagsSurviveAWavRender)
{
    ScratchFolder scratch;
    writeSamplerFile (scratch / "drawer.wav");
    const auto input = readMetadata (scratch / "drawer.wav");
    // Confirms libsndfile reads back what writeSamplerFile set, so a failure further down points
    // at the render.
    ASSERT_TRUE (input.hasInstrument && input.hasBroadcast);
    ASSERT_EQ (input.cues.size(), 3u);

    const auto result = render ({ "drawer.wav", "-o", "out.wav", "--set", "toy=50", "--bits", "24" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // Names come in namesOf order; the broadcast info precedes the four text tags.
    EXPECT_TRUE (result.out.contains ("with its loop points, cue markers, broadcast info, title, artist, comment, date")) << result.out;

    const auto output = readMetadata (scratch / "out.wav");
    ASSERT_TRUE (output.hasInstrument);
    EXPECT_EQ (output.instrument.basenote, 57);
    EXPECT_EQ (output.instrument.detune, 12);
    ASSERT_EQ (output.instrument.loop_count, 1);
    EXPECT_EQ (output.instrument.loops[0].mode, SF_LOOP_FORWARD);
    EXPECT_EQ (output.instrument.loops[0].start, 11025u);
    EXPECT_EQ (output.instrument.loops[0].end, 33075u);

    ASSERT_EQ (output.cues.size(), 3u);

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (output.cues[i].position, input.cues[i].position);
        EXPECT_EQ (output.cues[i].sample_offset, input.cues[i].sample_offset);
        EXPECT_STREQ (output.cues[i].name, input.cues[i].name);
    }

    ASSERT_TRUE (output.hasBroadcast);
    EXPECT_STREQ (output.broadcast.description, "Kitchen drawer, slammed");
    EXPECT_STREQ (output.broadcast.originator, "Field recorder");
    EXPECT_EQ (output.broadcast.time_reference_low, 123456789u);

    EXPECT_EQ (output.texts["title"], "Drawer");
    EXPECT_EQ (output.texts["artist"], "The Kitchen");
    EXPECT_EQ (output.texts["comment"], "slammed twice");
    EXPECT_EQ (output.texts["date"], "2024");

    // Positions stay valid: the render has the input's length and rate.
    const auto audio = readSoundFile (scratch / "out.wav");
    // Same length and rate as the input; otherwise the copied loop and cue positions would point
    // at other audio.
    EXPECT_EQ (audio.samples.getNumSamples(), 44100);
    EXPECT_EQ (audio.sampleRate, 44100.0);
}

TEST (RenderMetadata, OtherTypesKeepWhatTheyCanHold)
{
    ScratchFolder scratch;
    writeSamplerFile (scratch / "drawer.wav");

    struct Expected
    {
        const char* fileName;
        bool loops, cues;
    };

    // libsndfile writes loops and cues into WAV files only.
    for (const auto& expected : { Expected { "out.aiff", false, false }, Expected { "out.flac", false, false }, Expected { "out.ogg", false, false },
                                  Expected { "out.mp3", false, false } })
    {
        SCOPED_TRACE (expected.fileName);
        const auto result = render ({ "drawer.wav", "-o", expected.fileName }, scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        // Title and artist must reach every type; loops and cues reach none of these four.
        const auto output = readMetadata (scratch / expected.fileName);
        EXPECT_EQ (output.texts["title"], "Drawer");
        EXPECT_EQ (output.texts["artist"], "The Kitchen");
        EXPECT_EQ (output.hasInstrument && output.instrument.loop_count == 1 && output.instrument.loops[0].start == 11025u, expected.loops);
        EXPECT_EQ (output.cues.size() == 3u, expected.cues);
        EXPECT_EQ (result.out.contains ("loop points"), expected.loops) << result.out;
        // Every type here drops the chunk data, so each run must report the loss on stderr and
        // must not mention loop points on stdout.
        EXPECT_EQ (result.err.contains ("output cannot hold the loop points, cue markers, broadcast info of"), ! expected.loops) << result.err;
    }
}

TEST (RenderMetadata, EveryTypeHoldsEveryTextTagAndTheNoteNamesWhatItCannotHold)
{
    ScratchFolder scratch;
    constexpr double sampleRate = 48000.0; // a rate every type writes
    const auto audio = testTone (2, 24000, sampleRate);
    writeFullyTaggedFlac (scratch / "tagged.flac", audio, sampleRate, true);
    writeFullyTaggedFlac (scratch / "untagged.flac", audio, sampleRate, false);
    writeSamplerFile (scratch / "sampler.wav", static_cast<int> (sampleRate));

    struct Case
    {
        const char* output;
        const char* softwareField; // ID3v2's TSSE is TagLib's ENCODING
    };

    const Case outputs[] = { { "wav", "ENCODING" }, { "flac", "SOFTWARE" }, { "aiff", "ENCODING" }, { "ogg", "SOFTWARE" }, { "opus", "ENCODER" }, { "mp3", "ENCODING" } };

    for (const auto* input : { "tagged.flac", "sampler.wav" })
    {
        const auto given = readMetadata (scratch / input);
        // tagged.flac carries all ten kinds. sampler.wav carries the four that writeSamplerFile
        // sets.
        ASSERT_EQ (given.texts.size(), juce::String (input) == "tagged.flac" ? 10 : 4) << "libsndfile reads the input's tags";

        // Copied into a std::map so it can be walked by name and value and passed to namesOf.
        std::map<juce::String, juce::String> givenTexts;

        for (const auto& key : given.texts.getAllKeys())
            givenTexts[key] = given.texts[key];

        for (const auto& [type, softwareField] : outputs)
        {
            // For example, "tagged.flac" to mp3 gives "tagged-out.mp3". The tagged outputs are
            // read again in the last loop.
            const auto output = juce::String (input).upToFirstOccurrenceOf (".", false, false) + "-out." + type;
            SCOPED_TRACE (juce::String (input) + " to " + output);

            const auto result = render ({ input, "-o", output }, scratch.folder);
            ASSERT_EQ (result.exitCode, 0) << result.err;

            // Every tag arrives as it was, each type read by TagLib as a player reads it.
            const auto found = textTagsReadByTagLib (scratch / output, softwareField);

            for (const auto& [name, value] : givenTexts)
                EXPECT_EQ (found.count (name) > 0 ? found.at (name) : "(none)", value) << name;

            // The line and the note name exactly what is there and what is not.
            const auto inputNames = namesOf (given, givenTexts);
            std::map<juce::String, juce::String> arrived;

            // Only tags that arrived with their exact value count as present. A tag present but
            // altered therefore lands in the dropped list.
            for (const auto& [name, value] : found)
                if (givenTexts.count (name) > 0 && givenTexts.at (name) == value)
                    arrived[name] = value;

            // Loops, cues and broadcast info come from libsndfile reading the output, and text
            // comes from the filtered map.
            const auto present = namesOf (readMetadata (scratch / output), arrived);
            juce::StringArray kept, dropped;

            // Each input name goes to exactly one list, in input order, so the joined strings
            // compare order as well as content.
            for (const auto& name : inputNames)
                (present.contains (name) ? kept : dropped).add (name);

            EXPECT_EQ (listAfter (result.out, " with its "), kept.joinIntoString (", ")) << result.out;
            EXPECT_EQ (listAfter (result.err, " output cannot hold the ", " of '"), dropped.joinIntoString (", ")) << result.err;
        }
    }

    // Writing the tags leaves the audio as it was encoded.
    for (const auto& each : outputs)
    {
        SCOPED_TRACE (each.output);
        // The tagged outputs were made by the loop above. Only the untagged ones are rendered
        // here.
        const auto tagged = juce::String ("tagged-out.") + each.output;
        const auto untagged = juce::String ("untagged-out.") + each.output;
        ASSERT_EQ (render ({ "untagged.flac", "-o", untagged }, scratch.folder).exitCode, 0);
        const auto withTags = readSoundFile (scratch / tagged);
        const auto withoutTags = readSoundFile (scratch / untagged);
        ASSERT_GT (withTags.samples.getNumSamples(), 0);
        // Both FLAC inputs hold the same audio, so equal decoded samples show that writing tags
        // did not change the encoded sound.
        EXPECT_EQ (compareExactly (withTags.samples, withoutTags.samples), "");
    }
}
