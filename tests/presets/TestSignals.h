#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Two more signals, beside the renderer's demo, that the factory presets are measured
// over: both made in code, the same on every machine, stereo at 48 kHz.
namespace TestSignals
{
constexpr double sampleRate = 48000.0;

// A voice-like signal: a gliding glottal pulse train through three vowel formants,
// syllables at about four a second, with breathy noise between them.
juce::AudioBuffer<float> speech (double seconds);

// A drum loop at 96 beats per minute: kick, snare, closed and open hi-hat, no pitched
// instruments.
juce::AudioBuffer<float> drumLoop (double seconds);

// The renderer's demo: drums, bass and chords.
juce::AudioBuffer<float> demo (double seconds);
} // namespace TestSignals
