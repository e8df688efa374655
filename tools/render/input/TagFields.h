#pragma once

#include <optional>
#include <string>
#include <taglib/tstring.h>
#include <utility>
#include <vector>

// How the renderer's text tags (libsndfile's SF_STR_* kinds) map onto TagLib's property
// names and RIFF INFO fields, and how their text is encoded where a chunk has no encoding.
namespace TagFields
{
struct Field
{
    int kind;
    const char* property;  // TagLib's name, which it maps to each tag format's own; none for the software
    const char* infoField; // RIFF INFO's, for WAV; it has none for a licence
};

// In the order of libsndfile's kinds, as AudioMetadata lists them.
const std::vector<Field>& all();
const Field* fieldOf (int kind);

// The software is TSSE in ID3v2, TagLib's ENCODING.
constexpr const char* id3SoftwareProperty = "ENCODING";

// Text as the tags hold it: UTF-8, or Latin-1 bytes as RIFF INFO and AIFF chunks often carry.
TagLib::String textOf (const std::string& bytes);

// The text as Latin-1 bytes, where every character is printable Latin-1 (no C1 controls,
// which Windows code pages show as other characters); nullopt where it is not.
std::optional<std::string> latin1Of (const TagLib::String& text);

bool isAscii (const TagLib::String& text);

// The texts that a chunk with no encoding of its own (RIFF INFO, AIFF's NAME, AUTH, ...) can
// hold so that readers show them as they are, as the bytes to write there: all of them in
// Latin-1 where they fit it, or only the ASCII ones. The others are left out.
std::vector<std::pair<int, std::string>> forChunksWithoutEncoding (const std::vector<std::pair<int, std::string>>& texts, bool asciiOnly);
} // namespace TagFields
