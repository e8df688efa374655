/*
 * Converts between JUCE audio buffers and the render tests' raw float layout. interleave writes
 * frame by frame, each channel's sample in turn, and deinterleave reverses that given the channel
 * count.
 */
#pragma once

// Raw audio files of the render tests: interleaved 32-bit floats in the machine's byte order.
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace RawAudio
{
inline std::vector<float> interleave (const juce::AudioBuffer<float>& audio)
{
    std::vector<float> interleaved (static_cast<size_t> (audio.getNumSamples() * audio.getNumChannels()));

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            interleaved[static_cast<size_t> (i * audio.getNumChannels() + channel)] = audio.getSample (channel, i);

    return interleaved;
}

inline juce::AudioBuffer<float> deinterleave (const void* data, size_t numBytes, int numChannels)
{
    // Only whole frames are kept: 100 bytes at two channels is 25 floats, or 12 frames, and the
    // last float is dropped.
    const auto numFrames = static_cast<int> (numBytes / sizeof (float) / static_cast<size_t> (numChannels));
    const auto* samples = static_cast<const float*> (data);
    juce::AudioBuffer<float> audio (numChannels, numFrames);

    for (int i = 0; i < numFrames; ++i)
        for (int channel = 0; channel < numChannels; ++channel)
            audio.setSample (channel, i, samples[i * numChannels + channel]);

    return audio;
}
} // namespace RawAudio
