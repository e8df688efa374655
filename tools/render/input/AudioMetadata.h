#pragma once

#include "input/SoundFile.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What an audio file carries besides its sound: loop points and instrument data (WAV
// 'smpl'/'inst', AIFF INST), cue markers, broadcast info ('bext') and text tags. All
// positions are in sample frames, which a render keeps valid because it has the input's
// length and rate.
struct AudioMetadata
{
    std::optional<SF_INSTRUMENT> instrument;
    std::vector<SF_CUE_POINT> cues;
    std::vector<char> broadcastInfo;                // an SF_BROADCAST_INFO_VAR of some size, or empty
    std::vector<std::pair<int, std::string>> texts; // SF_STR_* kind and its text

    static AudioMetadata readFrom (SNDFILE* file);

    // What there is, by name: "loop points", "cue markers", "broadcast info", "title", ...
    std::vector<std::string> describe() const;

    // Writes what the open file's type holds: the text tags always, the rest where
    // `holdsSamplerChunks` (libsndfile writes them into WAV files only). Call before any
    // audio is written. Returns the names of what it wrote.
    std::vector<std::string> writeTo (SNDFILE* file, bool holdsSamplerChunks) const;

    // The same for the audio resampled by `ratio` (new rate / old): loop points, cue
    // markers and the broadcast time reference moved to the nearest frame of the new rate.
    AudioMetadata resampled (double ratio) const;
};
