#pragma once

#include "input/SoundFile.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A picture in a file's tags (an ID3 APIC frame, a FLAC picture block or a Vorbis comment's
// METADATA_BLOCK_PICTURE), by the fields those share; the type is their common list (3 is
// the front cover). Sizes and colours are FLAC's, 0 where unknown.
struct TagPicture
{
    int type = 3;
    std::string mimeType, description, data;
    int width = 0, height = 0, colourDepth = 0, coloursUsed = 0;
};

// What an audio file carries besides its sound: loop points and instrument data (WAV
// 'smpl'/'inst', AIFF INST), cue markers, broadcast info ('bext'), text tags and
// pictures. All
// positions are in sample frames, which a render keeps valid because it has the input's
// length and rate.
struct AudioMetadata
{
    std::optional<SF_INSTRUMENT> instrument;
    std::vector<SF_CUE_POINT> cues;
    std::vector<char> broadcastInfo;                // an SF_BROADCAST_INFO_VAR of some size, or empty
    std::vector<std::pair<int, std::string>> texts; // SF_STR_* kind and its text
    std::vector<TagPicture> pictures;               // written through TagLib only

    static AudioMetadata readFrom (SNDFILE* file);

    // What there is, by name: "loop points", "cue markers", "broadcast info", "title", ...,
    // "cover art" (for pictures of any type).
    std::vector<std::string> describe() const;

    // Writes what the open file's type holds (pictures never): the text tags always, the rest where
    // `holdsSamplerChunks` (libsndfile writes them into WAV files only). Call before any
    // audio is written. Returns the names of what it wrote.
    std::vector<std::string> writeTo (SNDFILE* file, bool holdsSamplerChunks) const;

    // The same for the audio resampled by `ratio` (new rate / old): loop points, cue
    // markers and the broadcast time reference moved to the nearest frame of the new rate.
    AudioMetadata resampled (double ratio) const;
};
