/*
 * Reads loop, cue, broadcast and text metadata from an open libsndfile handle, names what is
 * present, writes it to another handle, and rescales frame positions for a change of sample rate.
 * readFrom fills an AudioMetadata through sf_command and sf_get_string. writeTo replays the data
 * through the matching set commands and reports only what libsndfile accepted; resampled returns a
 * copy with positions moved. Cue lists and broadcast info are kept as raw bytes in libsndfile's
 * struct layouts, so they are copied with memcpy at fixed offsets.
 */
#include "input/AudioMetadata.h"

#include <cmath>
#include <cstring>

namespace
{
// Room for a long coding history; libsndfile copies no more than it is given room for,
// and takes no more than just under 16 kB.
constexpr int codingHistoryRoom = 16000;
using BroadcastInfo = SF_BROADCAST_INFO_VAR (codingHistoryRoom);

struct TextKind
{
    int kind;
    const char* name;
};

const char* const pictureName = "cover art";

// Maps libsndfile string kinds to the names that describe() and writeTo() report; a kind missing
// here is never read or named.
const TextKind textKinds[] = {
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

// libsndfile 1.2.0 takes a licence for a WAV or RF64 file without complaint, but RIFF INFO
// has no field for it and none is written.
bool soundFileWrites (SNDFILE* file, int kind)
{
    SF_INFO info {};
    // The type comes from the file being written, so the answer depends on the output's format.
    sf_command (file, SFC_GET_CURRENT_SF_INFO, &info, sizeof (info));
    const auto type = info.format & SF_FORMAT_TYPEMASK;
    return kind != SF_STR_LICENSE || (type != SF_FORMAT_WAV && type != SF_FORMAT_RF64);
}
} // namespace

AudioMetadata AudioMetadata::readFrom (SNDFILE* file)
{
    AudioMetadata metadata;

    SF_INSTRUMENT instrument {};

    if (sf_command (file, SFC_GET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE)
        metadata.instrument = instrument;

    uint32_t cueCount = 0;

    // The count is asked for first to size the buffer: the header up to cue_points plus one
    // SF_CUE_POINT per cue.
    if (sf_command (file, SFC_GET_CUE_COUNT, &cueCount, sizeof (cueCount)) == SF_TRUE && cueCount > 0)
    {
        // The cue list as libsndfile lays it out: a count, then the points.
        std::vector<char> list (offsetof (SF_CUES, cue_points) + cueCount * sizeof (SF_CUE_POINT));

        if (sf_command (file, SFC_GET_CUE, list.data(), static_cast<int> (list.size())) == SF_TRUE)
        {
            uint32_t count = 0;
            std::memcpy (&count, list.data(), sizeof (count));
            // The returned count is used only up to the count asked for, so the copy stays inside
            // the buffer: 3 asked and 5 returned gives 3 cues.
            metadata.cues.resize (std::min (count, cueCount));
            std::memcpy (metadata.cues.data(), list.data() + offsetof (SF_CUES, cue_points), metadata.cues.size() * sizeof (SF_CUE_POINT));

            // A name that fills its field has no end of its own.
            for (auto& cue : metadata.cues)
                cue.name[sizeof (cue.name) - 1] = 0;
        }
    }

    // Sized for the longest coding history allowed here; the buffer is kept at that size when
    // libsndfile fills it.
    std::vector<char> broadcast (sizeof (BroadcastInfo));

    if (sf_command (file, SFC_GET_BROADCAST_INFO, broadcast.data(), static_cast<int> (broadcast.size())) == SF_TRUE)
        metadata.broadcastInfo = std::move (broadcast);

    // Empty strings are skipped, so describe() never names a tag with no text.
    for (const auto& text : textKinds)
        if (const auto* value = sf_get_string (file, text.kind); value != nullptr && *value != 0)
            metadata.texts.emplace_back (text.kind, value);

    return metadata;
}

std::vector<std::string> AudioMetadata::describe() const
{
    std::vector<std::string> names;

    // Instrument data with at least one loop is named as loop points.
    if (instrument)
        names.push_back (instrument->loop_count > 0 ? "loop points" : "instrument data");

    if (! cues.empty())
        names.push_back ("cue markers");

    if (! broadcastInfo.empty())
        names.push_back ("broadcast info");

    for (const auto& [kind, value] : texts)
        for (const auto& text : textKinds)
            if (text.kind == kind)
                names.push_back (text.name);

    if (! pictures.empty())
        names.push_back (pictureName);

    return names;
}

std::vector<std::string> AudioMetadata::writeTo (SNDFILE* file, bool holdsSamplerChunks) const
{
    std::vector<std::string> written;

    if (instrument && holdsSamplerChunks)
    {
        // A copy is passed because sf_command takes a non-const pointer.
        auto copy = *instrument;

        if (sf_command (file, SFC_SET_INSTRUMENT, &copy, sizeof (copy)) == SF_TRUE)
            written.push_back (copy.loop_count > 0 ? "loop points" : "instrument data");
    }

    if (! cues.empty() && holdsSamplerChunks)
    {
        // Rebuilt in libsndfile's layout, with the count at the start and the points at
        // cue_points: two cues need that offset plus 2 * sizeof (SF_CUE_POINT) bytes.
        std::vector<char> list (offsetof (SF_CUES, cue_points) + cues.size() * sizeof (SF_CUE_POINT));
        const auto count = static_cast<uint32_t> (cues.size());
        std::memcpy (list.data(), &count, sizeof (count));
        std::memcpy (list.data() + offsetof (SF_CUES, cue_points), cues.data(), cues.size() * sizeof (SF_CUE_POINT));

        if (sf_command (file, SFC_SET_CUE, list.data(), static_cast<int> (list.size())) == SF_TRUE)
            written.push_back ("cue markers");
    }

    if (! broadcastInfo.empty() && holdsSamplerChunks)
    {
        auto copy = broadcastInfo;

        if (sf_command (file, SFC_SET_BROADCAST_INFO, copy.data(), static_cast<int> (copy.size())) == SF_TRUE)
            written.push_back ("broadcast info");
    }

    // A text counts as written only when libsndfile accepted it and the output type actually
    // stores that kind.
    for (const auto& [kind, value] : texts)
        if (sf_set_string (file, kind, value.c_str()) == 0 && soundFileWrites (file, kind))
            for (const auto& text : textKinds)
                if (text.kind == kind)
                    written.push_back (text.name);

    return written;
}

AudioMetadata AudioMetadata::resampled (double ratio) const
{
    // Rounds to the nearest frame and casts back to the field's own type: with a ratio of 48000 /
    // 44100, a loop start at 44100 moves to 48000.
    const auto moved = [ratio] (auto position) { return static_cast<decltype (position)> (std::llround (static_cast<double> (position) * ratio)); };
    auto result = *this;

    if (result.instrument)
        for (auto& loop : result.instrument->loops)
        {
            loop.start = moved (loop.start);
            loop.end = moved (loop.end);
        }

    for (auto& cue : result.cues)
    {
        cue.position = moved (cue.position);
        cue.sample_offset = moved (cue.sample_offset);
    }

    // The time reference: a count of frames since midnight, low half first.
    if (const auto at = offsetof (BroadcastInfo, time_reference_low); result.broadcastInfo.size() >= at + 2 * sizeof (uint32_t))
    {
        uint32_t halves[2];
        std::memcpy (halves, result.broadcastInfo.data() + at, sizeof (halves));
        // The halves are joined into one 64-bit count before scaling, so a carry between them is
        // kept.
        const auto reference = moved ((static_cast<uint64_t> (halves[1]) << 32) | halves[0]);
        halves[0] = static_cast<uint32_t> (reference);
        halves[1] = static_cast<uint32_t> (reference >> 32);
        std::memcpy (result.broadcastInfo.data() + at, halves, sizeof (halves));
    }

    return result;
}
