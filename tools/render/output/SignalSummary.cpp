#include "output/SignalSummary.h"

#include <cmath>

namespace
{
constexpr int maxFrames = 2000; // enough for a smooth average; long files skip between frames
}

SignalSummary::SignalSummary (double rate, juce::int64 length)
    : sampleRate (rate),
      totalLength (length),
      samplesPerColumn (std::max (1.0, static_cast<double> (length) / numColumns)),
      envelope (static_cast<size_t> (numColumns)),
      transform (static_cast<size_t> (2 * fftSize)),
      powerSum (static_cast<size_t> (fftSize / 2 + 1)),
      hop (std::max<juce::int64> (fftSize / 2, length / maxFrames))
{
    frame.reserve (static_cast<size_t> (fftSize));
}

void SignalSummary::add (const juce::AudioBuffer<float>& audio, int numSamples)
{
    const auto numChannels = audio.getNumChannels();

    for (int i = 0; i < numSamples; ++i, ++position)
    {
        float sum = 0.0f;
        auto& column = envelope[static_cast<size_t> (std::min<double> (numColumns - 1, static_cast<double> (position) / samplesPerColumn))];

        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto sample = audio.getSample (channel, i);
            column.lowest = std::min (column.lowest, sample);
            column.highest = std::max (column.highest, sample);
            sum += sample;
        }

        if (skip > 0)
        {
            --skip;
            continue;
        }

        frame.push_back (sum / static_cast<float> (numChannels));

        if (static_cast<int> (frame.size()) == fftSize)
            analyseFrame();
    }
}

void SignalSummary::analyseFrame()
{
    std::copy (frame.begin(), frame.end(), transform.begin());
    std::fill (transform.begin() + fftSize, transform.end(), 0.0f);
    window.multiplyWithWindowingTable (transform.data(), static_cast<size_t> (fftSize));
    fft.performFrequencyOnlyForwardTransform (transform.data(), true);

    for (size_t bin = 0; bin < powerSum.size(); ++bin)
        powerSum[bin] += static_cast<double> (transform[bin]) * transform[bin];

    ++numFrames;

    // Keep the overlap with the next frame, or pass over the samples up to it.
    const auto keep = static_cast<juce::int64> (fftSize) - hop;

    if (keep > 0)
        frame.erase (frame.begin(), frame.end() - keep);
    else
    {
        frame.clear();
        skip = -keep;
    }
}

void SignalSummary::finish()
{
    // A signal shorter than one frame is analysed once, padded with silence.
    if (numFrames == 0 && ! frame.empty())
    {
        frame.resize (static_cast<size_t> (fftSize), 0.0f);
        analyseFrame();
    }
}

std::vector<float> SignalSummary::getSpectrumDecibels() const
{
    // A full-scale sine gives a peak of (window sum / 2) in its bin.
    const auto fullScale = fftSize / 4.0; // the Hann window sums to half its length
    std::vector<float> decibels (powerSum.size());

    for (size_t bin = 0; bin < powerSum.size(); ++bin)
    {
        const auto power = numFrames > 0 ? powerSum[bin] / numFrames : 0.0;
        decibels[bin] = static_cast<float> (10.0 * std::log10 (power / (fullScale * fullScale) + 1.0e-20));
    }

    return decibels;
}
