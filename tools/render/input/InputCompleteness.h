#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Whether an input file holds all the audio its own header states, for a warning about a
// file cut short. libsndfile's frame count cannot always tell: for WAV and AIFF it counts
// only what the file holds, and an Ogg stream states no length, only where it ends.
class InputCompleteness
{
public:
    InputCompleteness() = default; // states nothing, as the built-in demo

    // Reads the file's own header for WAV, RF64, AIFF, Ogg and an MP3's VBRI header
    // (`soundFileFormat` is libsndfile's); other files are held to libsndfile's count,
    // `framesStated` (FLAC's total in STREAMINFO, an MP3's from its Xing or Info header).
    static InputCompleteness examine (juce::InputStream& file, int soundFileFormat, juce::int64 framesStated);

    // Empty when the input gave all it states, else one sentence about it for a warning:
    // `name` is how the input is shown, `framesRead` how many samples the render got.
    std::string describeShortfall (const std::string& name, juce::int64 framesRead) const;

private:
    static constexpr juce::int64 unknown = -1;

    juce::int64 framesStated = unknown;   // libsndfile's count, where it states one
    juce::int64 framesPromised = unknown; // the header's, for a file that ends before its audio does
    juce::int64 bytesPromised = unknown;  // a data chunk cut short whose frames the header does not count
    juce::int64 bytesHeld = unknown;
    bool endOfStreamMissing = false; // an Ogg file
};
