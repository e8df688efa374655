#include "output/OutputFormat.h"

#include <sndfile.h>

namespace
{
const OutputFormat formats[] = {
    // libsndfile 1.2.0 writes loops, cues and broadcast info into WAV files only (it reads
    // AIFF's INST and MARK chunks, but does not write them). libvorbis encodes up to 200 kHz:
    // faster audio becomes 192 kHz Vorbis.
    { "wav", "WAV", SF_FORMAT_WAV, 0, "16 24 32", 32, true, "", 0 },
    { "flac", "FLAC", SF_FORMAT_FLAC, 0, "16 24", 24, false, "", 0 },
    { "aiff;aif", "AIFF", SF_FORMAT_AIFF, 0, "16 24 32", 32, false, "", 0 },
    { "ogg;oga", "Ogg Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS, "", 0, false, "", 192000 },
    { "opus", "Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, "", 0, false, "8000 12000 16000 24000 48000", 0 },
    { "mp3", "MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, "", 0, false, "8000 11025 12000 16000 22050 24000 32000 44100 48000", 0 },
};

// What each --quality means to each encoder, at whole steps (linear between them), so
// that the default of 7 is transparent without waste: Opus in kbit/s per channel, Vorbis
// on its own q scale (oggenc -q), MP3 as LAME's VBR preset (lame -V, 0 the best).
struct QualityStep
{
    double opusKbitPerChannel, vorbisQuality, lameVbrPreset;
};

const QualityStep qualitySteps[] = {
    { 16, 0, 9 },
    { 20, 0.5, 8 },
    { 24, 1, 7 },
    { 32, 2, 6 },
    { 40, 2.5, 5 },
    { 48, 3, 4 },
    { 64, 4, 3 },
    { 80, 5, 2 },
    { 96, 6, 1 },
    { 112, 7, 0.5 },
    { 128, 8, 0 },
};

juce::Array<int> rates (const char* list)
{
    juce::Array<int> result;

    for (const auto& word : juce::StringArray::fromTokens (list, " ", ""))
        result.add (word.getIntValue());

    return result;
}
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

bool OutputFormat::holdsRate (int sampleRate) const
{
    const auto held = rates (sampleRates);
    return held.isEmpty() ? highestRate == 0 || sampleRate <= highestRate : held.contains (sampleRate);
}

int OutputFormat::nearestRate (int sampleRate) const
{
    if (holdsRate (sampleRate))
        return sampleRate;

    const auto held = rates (sampleRates);

    for (const auto rate : held)
        if (rate > sampleRate)
            return rate;

    return held.isEmpty() ? highestRate : held.getLast();
}

juce::String OutputFormat::describeRates() const
{
    if (*sampleRates == 0)
        return "up to " + juce::String (highestRate) + " Hz";

    auto words = juce::StringArray::fromTokens (sampleRates, " ", "");
    const auto last = words[words.size() - 1];
    words.remove (words.size() - 1);
    return (words.isEmpty() ? last : words.joinIntoString (", ") + " or " + last) + " Hz";
}

double OutputFormat::compressionLevel (double quality) const
{
    const auto clamped = juce::jlimit (0.0, 10.0, quality);
    const auto below = std::min (9, static_cast<int> (clamped));
    const auto& low = qualitySteps[below];
    const auto& high = qualitySteps[below + 1];
    const auto between = [&] (double QualityStep::*value) { return low.*value + (clamped - below) * (high.*value - low.*value); };

    // libsndfile 1.2's scales: Opus's bit rate per channel runs from 6 kbit/s (1) to 256 (0),
    // Vorbis's quality is 1 - level, LAME's VBR preset ten times the level.
    if (lossySubtype == SF_FORMAT_OPUS)
        return juce::jlimit (0.0, 1.0, 1.0 - (between (&QualityStep::opusKbitPerChannel) - 6.0) / 250.0);

    if (lossySubtype == SF_FORMAT_VORBIS)
        return 1.0 - between (&QualityStep::vorbisQuality) / 10.0;

    return between (&QualityStep::lameVbrPreset) / 10.0;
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
