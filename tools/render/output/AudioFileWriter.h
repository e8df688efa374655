#pragma once

#include "files/PendingFile.h"
#include "input/AudioMetadata.h"
#include "input/SoundFile.h"
#include "output/ClippedSamples.h"
#include "output/OutputFormat.h"
#include "output/TpdfDither.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <string>
#include <vector>

// How a render is written: the file type, its sample format and, for lossy types, quality.
struct OutputSettings
{
    const OutputFormat* format = nullptr;
    int bitsPerSample = 0; // 16 or 24 (integers) or 32 (float); ignored by lossy types
    double quality = 0.0;  // 0 to 10, lossy types only
    bool dither = false;   // TPDF dither before rounding to integers
};

// The rendered audio as a file of the chosen type, through libsndfile. Integers are the
// float render rounded to the nearest step (after dither when asked for) and clipped; a
// sample that is not a number is written as silence. The file appears at its target only when finish() is reached.
class AudioFileWriter
{
public:
    // `expectedLength` is the number of samples to come, where known (0 if not): a WAV
    // that would pass 4 GB is written as RF64. Throws RenderError when the file cannot be
    // written, or the type cannot take the audio's rate, channels or size. With
    // `toStandardOutput` the finished file goes to standard output instead of `target`.
    AudioFileWriter (const juce::File& target, const OutputSettings& settings, double sampleRate, int numChannels, juce::int64 expectedLength,
                     const AudioMetadata& metadata, bool toStandardOutput = false);

    void write (const juce::AudioBuffer<float>& audio, int numSamples);
    void finish();

    const juce::File& getTarget() const { return file.getTarget(); }
    // The input's metadata by name (AudioMetadata::describe): what the output holds, what
    // not. Final once finish() has written the text tags.
    const std::vector<std::string>& getKeptMetadata() const { return kept; }
    const std::vector<std::string>& getDroppedMetadata() const { return dropped; }
    const ClippedSamples& getClipping() const { return clipping; }

private:
    void listDropped();
    void writeTextTags();

    PendingFile file;
    OutputSettings settings;
    int numChannels;
    SoundFileHandle handle;
    std::vector<std::string> inputMetadata, kept, dropped;
    std::vector<std::pair<int, std::string>> textTags; // written through TagLib by finish()
    std::vector<TagPicture> pictures;                  // so are these
    std::vector<float> floats;
    std::vector<int> integers;
    TpdfDither dither;
    ClippedSamples clipping;
};
