/*
 * Builds an InputAudio from either a file, checked and opened through JUCE's basic format readers,
 * or from the generated demo. readNext then hands the audio out front to back. Only one source is
 * filled in, and readNext picks between them by whether reader is set. position only advances, so
 * the audio is read once, in order, and callers must stay within getLength().
 */
#include "InputAudio.h"

#include "ChunkSizes.h"
#include "DemoSignal.h"
#include "RenderError.h"

namespace
{
std::string quoted (const juce::File& file)
{
    return "'" + file.getFullPathName().toStdString() + "'";
}

std::string hertz (double rate)
{
    // Rates within 0.005 of a whole number print without decimals: 44100.0 gives "44100 Hz", while
    // 22050.5 gives "22050.50 Hz".
    const auto whole = std::abs (rate - std::round (rate)) < 0.005;
    return juce::String (rate, whole ? 0 : 2).toStdString() + " Hz";
}
} // namespace

std::unique_ptr<InputAudio> InputAudio::openFile (const juce::File& file)
{
    if (! file.exists())
        throw RenderError ("input file " + quoted (file) + " does not exist");

    if (file.isDirectory())
        throw RenderError ("input " + quoted (file) + " is a directory, not an audio file");

    auto stream = file.createInputStream();

    if (stream == nullptr)
        throw RenderError ("cannot read input file " + quoted (file) + " (permission denied?)");

    // The chunk scan runs before any JUCE reader sees the stream, because those readers would walk
    // an oversized chunk. The scan moves the position, so the stream is rewound below.
    if (const auto chunk = findOversizedChunk (*stream); chunk.isNotEmpty())
        throw RenderError ("input " + quoted (file) + " is damaged: its '" + chunk.toStdString()
                           + "' chunk claims more bytes than the whole file holds");

    stream->setPosition (0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        throw RenderError ("input " + quoted (file) + " is not a WAV or AIFF file this program can read");

    // Only 1 or 2 channels pass, which matches readNext's use of the reader's left and, for
    // stereo, right channel.
    if (reader->numChannels < 1 || reader->numChannels > 2)
        throw RenderError ("input " + quoted (file) + " has " + std::to_string (reader->numChannels)
                           + " channels; only mono and stereo are supported");

    // A header may claim samples narrower than a byte; JUCE's readers would then divide by a
    // frame size of zero.
    if (reader->bitsPerSample != 8 && reader->bitsPerSample != 16 && reader->bitsPerSample != 24 && reader->bitsPerSample != 32)
        throw RenderError ("input " + quoted (file) + " has " + std::to_string (reader->bitsPerSample)
                           + "-bit samples; 8, 16, 24 and 32-bit samples are supported");

    // Written as a negated range so that a NaN rate is rejected too, since every comparison with
    // NaN is false.
    if (! (reader->sampleRate >= lowestSampleRate && reader->sampleRate <= highestSampleRate))
        throw RenderError ("input " + quoted (file) + " has a sample rate of " + hertz (reader->sampleRate)
                           + "; 8000 to 384000 Hz are supported");

    // Rejecting zero and negative lengths means there is always at least one frame to read.
    if (reader->lengthInSamples <= 0)
        throw RenderError ("input " + quoted (file) + " holds no audio");

    // Plain new, because the constructor is private and std::make_unique cannot reach it.
    std::unique_ptr<InputAudio> input (new InputAudio());
    input->numChannels = static_cast<int> (reader->numChannels);
    input->sampleRate = reader->sampleRate;
    input->length = reader->lengthInSamples;
    input->description = file.getFileName();
    input->reader = std::move (reader);
    return input;
}

std::unique_ptr<InputAudio> InputAudio::makeDemo (double seconds)
{
    std::unique_ptr<InputAudio> input (new InputAudio());
    input->demo = DemoSignal::make (seconds);
    input->numChannels = DemoSignal::numChannels;
    input->sampleRate = DemoSignal::sampleRate;
    // The length is the sample count of the demo's first channel.
    input->length = static_cast<juce::int64> (input->demo[0].size());
    input->description = "built-in demo";
    return input;
}

void InputAudio::readNext (juce::AudioBuffer<float>& destination, int numSamples)
{
    jassert (numSamples <= destination.getNumSamples() && position + numSamples <= length);

    if (reader != nullptr)
        reader->read (&destination, 0, numSamples, position, true, numChannels > 1);
    else
        for (int channel = 0; channel < numChannels; ++channel)
            destination.copyFrom (channel, 0, demo[static_cast<size_t> (channel)].data() + position, numSamples);

    // Advancing here makes the next call continue where this one ended.
    position += numSamples;
}
