#include "OutputFormat.h"

#include <sndfile.h>

namespace
{
const OutputFormat formats[] = {
    // libsndfile 1.2.0 writes loops, cues and broadcast info into WAV files only (it reads
    // AIFF's INST and MARK chunks, but does not write them).
    { "wav", "WAV", SF_FORMAT_WAV, 0, "16 24 32", 32, true },
    { "flac", "FLAC", SF_FORMAT_FLAC, 0, "16 24", 24, false },
    { "aiff;aif", "AIFF", SF_FORMAT_AIFF, 0, "16 24 32", 32, false },
    { "ogg;oga", "Ogg Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS, "", 0, false },
    { "opus", "Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, "", 0, false },
    { "mp3", "MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, "", 0, false },
};
} // namespace

bool OutputFormat::takesBits (int bits) const
{
    return juce::StringArray::fromTokens (bitDepths, " ", "").contains (juce::String (bits));
}

juce::String OutputFormat::extension() const
{
    return juce::String (extensions).upToFirstOccurrenceOf (";", false, false);
}

int OutputFormat::soundFileFormat (int bits) const
{
    if (isLossy())
        return majorFormat | lossySubtype;

    // AIFF keeps floats in its AIFC form, which libsndfile writes for this subtype by itself.
    const auto subtype = bits == 16 ? SF_FORMAT_PCM_16 : bits == 24 ? SF_FORMAT_PCM_24
                                                                    : SF_FORMAT_FLOAT;
    return majorFormat | subtype;
}

const OutputFormat* OutputFormat::forExtension (const juce::String& extensionWithOrWithoutDot)
{
    const auto wanted = extensionWithOrWithoutDot.trimCharactersAtStart (".").toLowerCase();

    for (const auto& format : formats)
        if (juce::StringArray::fromTokens (format.extensions, ";", "").contains (wanted))
            return &format;

    return nullptr;
}

const OutputFormat* OutputFormat::forFile (const juce::File& file)
{
    return forExtension (file.getFileExtension());
}

juce::String OutputFormat::knownExtensions()
{
    juce::StringArray names;

    for (const auto& format : formats)
        names.add ("." + format.extension());

    return names.joinIntoString (", ");
}
