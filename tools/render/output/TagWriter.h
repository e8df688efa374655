#pragma once

#include "input/AudioMetadata.h"
#include "output/OutputFormat.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The text tags and pictures of a finished output file, written through TagLib in the tag
// format the readers of its type look for: ID3v2.4 in MP3 and AIFF, RIFF INFO and ID3v2.4 in
// WAV, Vorbis comments and picture blocks in FLAC, Ogg Vorbis and Opus. libsndfile alone drops
// some tags in most of these, or changes them; TagLib keeps all ten, text unchanged, in every type.
namespace TagWriter
{
// libsndfile's SF_STR_* kind and its text, as AudioMetadata has them.
using Texts = std::vector<std::pair<int, std::string>>;

// Writes `texts` and `pictures` into the finished file open for reading and writing as
// `descriptor` (which stays the caller's), of the given type, in place of every text tag it
// had; the audio and the other chunks stay as they are. Reads the file again and returns the
// texts found there as written. nullopt when TagLib cannot read or save it.
std::optional<Texts> write (int descriptor, const OutputFormat& format, const Texts& texts, const std::vector<TagPicture>& pictures = {});

// Whether the file holds exactly these pictures, as a reader of its type finds them.
bool holds (int descriptor, const OutputFormat& format, const std::vector<TagPicture>& pictures);
} // namespace TagWriter
