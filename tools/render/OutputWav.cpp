#include "OutputWav.h"

#include "RenderError.h"

#include <cmath>

namespace
{
// Rounds to the nearest step of the given depth and places the result in the top bits
// of an int, the form the writer takes integers in. Full scale is 2^(bits-1), clipped.
int toInteger (float sample, int bitsPerSample)
{
    const auto scale = static_cast<double> (1 << (bitsPerSample - 1));
    const auto value = std::isfinite (sample) ? std::round (static_cast<double> (sample) * scale) : 0.0;
    const auto clipped = juce::jlimit (-scale, scale - 1.0, value);
    return static_cast<int> (static_cast<juce::uint32> (static_cast<int> (clipped)) << (32 - bitsPerSample));
}
} // namespace

OutputWav::OutputWav (const juce::File& target, double sampleRate, int numChannels, int bits)
    : file (target, "output file"),
      bitsPerSample (bits)
{
    auto stream = file.takeStream();
    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {}, 0));

    if (writer == nullptr)
        throw RenderError ("cannot write a " + std::to_string (bits) + "-bit WAV file at " + juce::String (sampleRate).toStdString() + " Hz");

    stream.release(); // the writer owns it now
}

void OutputWav::write (const juce::AudioBuffer<float>& audio, int numSamples)
{
    if (bitsPerSample == 32)
    {
        writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
        return;
    }

    const auto numChannels = audio.getNumChannels();

    if (integerCapacity < numChannels * numSamples)
    {
        integerCapacity = numChannels * numSamples;
        integers.malloc (static_cast<size_t> (integerCapacity));
    }

    const int* channels[3] = {};

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* destination = integers.get() + channel * numSamples;
        const auto* source = audio.getReadPointer (channel);

        for (int i = 0; i < numSamples; ++i)
            destination[i] = toInteger (source[i], bitsPerSample);

        channels[channel] = destination;
    }

    writer->write (channels, numSamples);
}

void OutputWav::finish()
{
    writer.reset(); // completes the header and closes the stream
    file.commit();
}
