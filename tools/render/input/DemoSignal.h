#pragma once

#include <vector>

// A short stereo groove made in code: kick, snare, hi-hat, bass and a chord, so that
// every stage of the effect has something to work on without any audio file.
namespace DemoSignal
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr double defaultSeconds = 8.0;

// Two channels of the given length at sampleRate; the same call always gives the same audio.
std::vector<std::vector<float>> make (double seconds);
} // namespace DemoSignal
