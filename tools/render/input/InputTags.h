#pragma once

#include "input/AudioMetadata.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// What libsndfile does not read of an input's tags, read through TagLib: the text of the ID3v2
// tag in a WAV's 'id3 ' chunk, an AIFF's ID3 chunk or an MP3, and the pictures of those and
// of FLAC, Ogg Vorbis and Opus files.
struct InputTags
{
    std::vector<std::pair<int, std::string>> texts; // SF_STR_* kind and its text, as UTF-8
    std::vector<TagPicture> pictures;

    // Reads with pread(), so the descriptor stays where libsndfile has it; a descriptor that is
    // no regular file gives nothing. `soundFileFormat` is libsndfile's SF_INFO format.
    static InputTags readFile (int descriptor, int soundFileFormat);
    static InputTags readMemory (const void* data, size_t size, int soundFileFormat);

    // Adds these to what libsndfile read. An ID3v2 text wins over the same field of RIFF INFO
    // or an AIFF chunk: it says its encoding, where those hold bytes of no stated encoding,
    // and TagLib and most players read it first too.
    void addTo (AudioMetadata& metadata) const;
};
