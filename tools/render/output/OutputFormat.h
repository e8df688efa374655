#pragma once

#include <juce_core/juce_core.h>

// A file type plinker-render writes, chosen by the output's extension.
struct OutputFormat
{
    const char* extensions; // the first is the one --format gives outputs, e.g. "aiff;aif"
    const char* name;
    int majorFormat;         // libsndfile's SF_FORMAT_*
    int lossySubtype;        // libsndfile's codec for lossy types, else 0
    const char* bitDepths;   // "16 24 32" (32 means float) where the type has a choice
    int defaultBits;         // 0 for lossy types
    bool holdsSamplerChunks; // loop points, cue markers and broadcast info (text tags: every type)
    const char* sampleRates; // the only rates the type holds, e.g. "8000 48000"; "" for any up to:
    int highestRate;         // 0 for no limit of its own

    bool isLossy() const { return lossySubtype != 0; }
    bool takesBits (int bits) const;
    juce::String extension() const;

    // libsndfile's format word for this type at the given depth (ignored when lossy).
    int soundFileFormat (int bits) const;

    bool holdsRate (int sampleRate) const;
    // The rate audio at `sampleRate` is written at: its own where the type holds it, else
    // the next the type holds above it, else the highest it holds.
    int nearestRate (int sampleRate) const;
    juce::String describeRates() const; // "8000, 12000 or 48000 Hz", "up to 192000 Hz"

    // libsndfile's SFC_SET_COMPRESSION_LEVEL (0 best to 1 smallest) for this lossy type
    // at plinker-render's --quality (0 smallest to 10 best).
    double compressionLevel (double quality) const;

    // nullptr for an extension plinker-render does not write.
    static const OutputFormat* forExtension (const juce::String& extensionWithOrWithoutDot);
    static const OutputFormat* forFile (const juce::File& file);
    static juce::String knownExtensions(); // ".wav, .flac, ..." for messages
};
