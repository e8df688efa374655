/*
 * Builds an InputAudio from a file, from bytes in memory or from the demo, and reads it front to
 * back. File and memory inputs go through SoundFileReader and then check, which rejects channel
 * counts, rates and lengths the renderer does not take; afterwards InputCompleteness examines the
 * raw bytes for a file cut short. readNext clamps each read to the stated length and advances
 * position by what it actually got.
 */
#include "input/InputAudio.h"

#include "RenderError.h"
#include "files/FileName.h"
#include "input/DemoSignal.h"
#include "input/NativeFileInputStream.h"

namespace
{
std::string quoted (const juce::String& name)
{
    return "'" + name.toStdString() + "'";
}

std::string hertz (double rate)
{
    // Rates within 0.005 of a whole number print without decimals: 44100.0 gives "44100 Hz", and
    // 22050.5 gives "22050.50 Hz".
    const auto whole = std::abs (rate - std::round (rate)) < 0.005;
    return juce::String (rate, whole ? 0 : 2).toStdString() + " Hz";
}
} // namespace

std::unique_ptr<InputAudio> InputAudio::openFile (const juce::File& file, const juce::String& givenName)
{
    const auto name = givenName.isNotEmpty() ? givenName : file.getFullPathName();

    // Checked before the reader opens, so these two cases get their own messages.
    if (! FileName::exists (file))
        throw RenderError ("input file " + quoted (name) + " does not exist");

    if (FileName::isDirectory (file))
        throw RenderError ("input " + quoted (name) + " is a directory, not an audio file");

    auto input = check (SoundFileReader::openFile (file, name), name);
    input->description = givenName.isNotEmpty() ? givenName : juce::String (FileName::shown (file.getFileName().toStdString()));
    NativeFileInputStream bytes (file);

    // If the bytes cannot be opened, completeness stays at its default and no shortfall is
    // reported.
    if (bytes.openedOk())
        input->completeness = InputCompleteness::examine (bytes, input->reader->getFormat(), input->length);

    return input;
}

std::unique_ptr<InputAudio> InputAudio::openMemory (const void* data, size_t size, const juce::String& name)
{
    auto input = check (SoundFileReader::openMemory (data, size, name), name);
    input->description = name;
    juce::MemoryInputStream bytes (data, size, false);
    input->completeness = InputCompleteness::examine (bytes, input->reader->getFormat(), input->length);

    return input;
}

std::unique_ptr<InputAudio> InputAudio::check (std::unique_ptr<SoundFileReader> reader, const juce::String& name)
{
    if (reader->getNumChannels() < 1 || reader->getNumChannels() > 2)
        throw RenderError ("input " + quoted (name) + " has " + std::to_string (reader->getNumChannels())
                           + " channels; only mono and stereo are supported");

    // Written negated so that a NaN rate, which fails both comparisons, is rejected too.
    if (! (reader->getSampleRate() >= lowestSampleRate && reader->getSampleRate() <= highestSampleRate))
        throw RenderError ("input " + quoted (name) + " has a sample rate of " + hertz (reader->getSampleRate())
                           + "; 8000 to 384000 Hz are supported");

    if (reader->getLength() <= 0)
        throw RenderError ("input " + quoted (name) + " holds no audio");

    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<InputAudio> input (new InputAudio());
    input->numChannels = reader->getNumChannels();
    input->sampleRate = reader->getSampleRate();
    input->length = reader->getLength();
    input->reader = std::move (reader);
    return input;
}

std::unique_ptr<InputAudio> InputAudio::makeDemo (double seconds)
{
    std::unique_ptr<InputAudio> input (new InputAudio());
    input->demo = DemoSignal::make (seconds);
    input->numChannels = DemoSignal::numChannels;
    input->sampleRate = DemoSignal::sampleRate;
    input->length = static_cast<juce::int64> (input->demo[0].size());
    input->description = "built-in demo";
    return input;
}

int InputAudio::readNext (juce::AudioBuffer<float>& destination, int numSamples)
{
    jassert (numSamples <= destination.getNumSamples());
    // Clamps to what is left: with length 1000 and position 900, a request for 256 becomes 100.
    numSamples = static_cast<int> (std::min<juce::int64> (numSamples, length - position));

    if (numSamples <= 0)
        return 0;

    if (reader != nullptr)
        numSamples = reader->read (destination, numSamples);
    else
        for (int channel = 0; channel < numChannels; ++channel)
            destination.copyFrom (channel, 0, demo[static_cast<size_t> (channel)].data() + position, numSamples);

    // Advances by the count actually read, so a short read from a file cut short leaves position
    // at the real end.
    position += numSamples;
    return numSamples;
}
