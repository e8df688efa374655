// What an audio file carries besides its sound comes through a render: loop points and
// instrument data, cue markers, broadcast info and text tags, at the same positions.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sndfile.h>

using namespace RenderTest;

namespace
{
using BroadcastInfo = SF_BROADCAST_INFO_VAR (256);

struct Metadata
{
    SF_INSTRUMENT instrument {};
    bool hasInstrument = false;
    std::vector<SF_CUE_POINT> cues;
    BroadcastInfo broadcast {};
    bool hasBroadcast = false;
    juce::StringPairArray texts;
};

const std::pair<int, const char*> textKinds[] = { { SF_STR_TITLE, "title" }, { SF_STR_ARTIST, "artist" }, { SF_STR_COMMENT, "comment" }, { SF_STR_DATE, "date" } };

Metadata readMetadata (const juce::File& file)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    Metadata metadata;

    if (handle == nullptr)
        return metadata;

    metadata.hasInstrument = sf_command (handle, SFC_GET_INSTRUMENT, &metadata.instrument, sizeof (metadata.instrument)) == SF_TRUE;

    SF_CUES cues {};

    if (sf_command (handle, SFC_GET_CUE, &cues, sizeof (cues)) == SF_TRUE)
        metadata.cues.assign (cues.cue_points, cues.cue_points + cues.cue_count);

    metadata.hasBroadcast = sf_command (handle, SFC_GET_BROADCAST_INFO, &metadata.broadcast, sizeof (metadata.broadcast)) == SF_TRUE;

    for (const auto& [kind, name] : textKinds)
        if (const auto* text = sf_get_string (handle, kind))
            metadata.texts.set (name, text);

    sf_close (handle);
    return metadata;
}

// A sampler's file: a forward loop and a root note, three named cue markers, broadcast
// info and tags, around a second of stereo audio.
void writeSamplerFile (const juce::File& file)
{
    SF_INFO info {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);

    SF_INSTRUMENT instrument {};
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
    const uint32_t positions[] = { 0, 22050, 40000 };

    for (uint32_t i = 0; i < 3; ++i)
    {
        auto& cue = cues.cue_points[i];
        cue.indx = static_cast<int32_t> (i + 1);
        cue.position = positions[i];
        cue.fcc_chunk = 0x61746164; // "data"
        cue.sample_offset = positions[i];
        std::snprintf (cue.name, sizeof (cue.name), "marker %u", i + 1);
    }

    EXPECT_EQ (sf_command (handle, SFC_SET_CUE, &cues, sizeof (cues)), SF_TRUE);

    BroadcastInfo broadcast {};
    std::strncpy (broadcast.description, "Kitchen drawer, slammed", sizeof (broadcast.description));
    std::strncpy (broadcast.originator, "Field recorder", sizeof (broadcast.originator));
    // Date and time fill their fields without an end mark, as the chunk has them.
    std::memcpy (broadcast.origination_date, "2024-05-01", sizeof (broadcast.origination_date));
    std::memcpy (broadcast.origination_time, "12:34:56", sizeof (broadcast.origination_time));
    broadcast.time_reference_low = 123456789;
    EXPECT_EQ (sf_command (handle, SFC_SET_BROADCAST_INFO, &broadcast, sizeof (broadcast)), SF_TRUE);

    sf_set_string (handle, SF_STR_TITLE, "Drawer");
    sf_set_string (handle, SF_STR_ARTIST, "The Kitchen");
    sf_set_string (handle, SF_STR_COMMENT, "slammed twice");
    sf_set_string (handle, SF_STR_DATE, "2024");

    const auto audio = testTone (2, 44100, 44100.0);
    std::vector<float> interleaved;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            interleaved.push_back (audio.getSample (channel, i));

    EXPECT_EQ (sf_writef_float (handle, interleaved.data(), audio.getNumSamples()), audio.getNumSamples());
    sf_close (handle);
}
} // namespace

TEST (RenderMetadata, LoopsCuesBroadcastInfoAndTagsSurviveAWavRender)
{
    ScratchFolder scratch;
    writeSamplerFile (scratch / "drawer.wav");
    const auto input = readMetadata (scratch / "drawer.wav");
    ASSERT_TRUE (input.hasInstrument && input.hasBroadcast);
    ASSERT_EQ (input.cues.size(), 3u);

    const auto result = render ({ "drawer.wav", "-o", "out.wav", "--set", "toy=50", "--bits", "24" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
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

        const auto output = readMetadata (scratch / expected.fileName);
        EXPECT_EQ (output.texts["title"], "Drawer");
        EXPECT_EQ (output.texts["artist"], "The Kitchen");
        EXPECT_EQ (output.hasInstrument && output.instrument.loop_count == 1 && output.instrument.loops[0].start == 11025u, expected.loops);
        EXPECT_EQ (output.cues.size() == 3u, expected.cues);
        EXPECT_EQ (result.out.contains ("loop points"), expected.loops) << result.out;
        EXPECT_EQ (result.err.contains ("output cannot hold the loop points, cue markers, broadcast info of"), ! expected.loops) << result.err;
    }
}
