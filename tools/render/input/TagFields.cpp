/*
 * Maps the text kinds onto TagLib and RIFF INFO names, and decides whether tag bytes are UTF-8 or
 * Latin-1 and which texts suit chunks of plain bytes.
 */
#include "input/TagFields.h"

#include <sndfile.h>

namespace
{
const std::vector<TagFields::Field> fields = {
    { SF_STR_TITLE, "TITLE", "INAM" },
    { SF_STR_COPYRIGHT, "COPYRIGHT", "ICOP" },
    { SF_STR_SOFTWARE, nullptr, "ISFT" },
    { SF_STR_ARTIST, "ARTIST", "IART" },
    { SF_STR_COMMENT, "COMMENT", "ICMT" },
    { SF_STR_DATE, "DATE", "ICRD" },
    { SF_STR_ALBUM, "ALBUM", "IPRD" },
    { SF_STR_LICENSE, "LICENSE", nullptr },
    { SF_STR_TRACKNUMBER, "TRACKNUMBER", "ITRK" },
    { SF_STR_GENRE, "GENRE", "IGNR" },
};

bool allCharacters (const TagLib::String& text, bool (*allowed) (wchar_t))
{
    for (const auto character : text)
        if (! allowed (character))
            return false;

    return true;
}
} // namespace

const std::vector<TagFields::Field>& TagFields::all()
{
    return fields;
}

const TagFields::Field* TagFields::fieldOf (int kind)
{
    // A linear search: the pointer points into the static table, so it stays valid, and nullptr
    // means an unknown kind.
    for (const auto& field : fields)
        if (field.kind == kind)
            return &field;

    return nullptr;
}

TagLib::String TagFields::textOf (const std::string& bytes)
{
    const TagLib::String text (bytes, TagLib::String::UTF8);
    // Bytes that come back unchanged from UTF-8 decoding were UTF-8 (ASCII included); others, such
    // as a lone 0xE9, are read as Latin-1.
    return text.to8Bit (true) == bytes ? text : TagLib::String (bytes, TagLib::String::Latin1);
}

std::optional<std::string> TagFields::latin1Of (const TagLib::String& text)
{
    // Characters 0x80 to 0x9f are refused, and so is any above 0xff.
    if (! allCharacters (text, [] (wchar_t c) { return c < 0x80 || (c >= 0xa0 && c <= 0xff); }))
        return std::nullopt;

    return text.to8Bit (false);
}

bool TagFields::isAscii (const TagLib::String& text)
{
    return allCharacters (text, [] (wchar_t c) { return c < 0x80; });
}

std::vector<std::pair<int, std::string>> TagFields::forChunksWithoutEncoding (const std::vector<std::pair<int, std::string>>& texts, bool asciiOnly)
{
    std::vector<std::pair<int, std::string>> held;

    for (const auto& [kind, value] : texts)
    {
        const auto text = textOf (value);

        // With asciiOnly, "Café" is left out; without it, it is kept as Latin-1 bytes.
        if (const auto bytes = latin1Of (text); bytes && (! asciiOnly || isAscii (text)))
            held.emplace_back (kind, *bytes);
    }

    return held;
}
