/*
 * Renders the demo groove sample by sample into two zeroed channel vectors: make walks bars of
 * sixteen steps and calls the voice functions, which all mix in through addSound. Each voice hands
 * addSound a lambda that carries its own phase, filter or noise state, so the lambda must be
 * called once per sample in time order. Seeds come only from bar and step, so a given length
 * always gives the same samples.
 */
#include "input/DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double beatsPerMinute = 110.0;
// At 110 BPM one step is 60 / 110 / 4 ≈ 0.136 s, so a bar of 16 steps lasts about 2.18 s.
constexpr double stepSeconds = 60.0 / beatsPerMinute / 4.0; // sixteenth notes
constexpr int stepsPerBar = 16;
constexpr float masterGain = 0.8f; // peaks near -3 dBFS

using Channels = std::vector<std::vector<float>>;

// Same noise on every machine, unlike std::rand.
struct Noise
{
    std::uint32_t state;

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing the 32-bit state by 2^31 gives 0 to just under 2, and subtracting 1 maps that
        // to [-1, 1). A zero state would stay zero, so seeds must be nonzero.
        return static_cast<float> (state) / 2147483648.0f - 1.0f;
    }
};

// Adds one sound that starts at `start` seconds; `voice` gives the sample at time t.
template <typename Voice>
void addSound (Channels& out, double start, double duration, float pan, Voice&& voice)
{
    const auto length = static_cast<long> (out[0].size());
    const auto first = static_cast<long> (start * DemoSignal::sampleRate);
    // Sounds that run past the buffer are cut at its end; one that starts at or after the end
    // gives last <= first and adds nothing.
    const auto last = std::min (length, first + static_cast<long> (duration * DemoSignal::sampleRate));
    // Constant-power pan from -1 (left) to 1 (right): pan 0 gives about 0.707 on both sides, and
    // pan 0.35 gives about 0.570 left and 0.822 right.
    const auto left = std::sqrt (0.5f * (1.0f - pan));
    const auto right = std::sqrt (0.5f * (1.0f + pan));

    for (auto i = first; i < last; ++i)
    {
        const auto value = voice (static_cast<double> (i - first) / DemoSignal::sampleRate);
        out[0][static_cast<size_t> (i)] += left * value;
        out[1][static_cast<size_t> (i)] += right * value;
    }
}

void addKick (Channels& out, double start)
{
    double phase = 0.0;
    addSound (out, start, 0.4, 0.0f, [&] (double t) {
        // Pitch falls from 158 Hz at t = 0 toward 48 Hz with a 25 ms time constant; the phase is
        // summed per sample so the changing frequency stays continuous.
        phase += twoPi * (48.0 + 110.0 * std::exp (-t / 0.025)) / DemoSignal::sampleRate;
        return static_cast<float> (0.9 * std::sin (phase) * std::exp (-t / 0.14));
    });
}

void addSnare (Channels& out, double start, std::uint32_t seed)
{
    Noise noise { seed };
    addSound (out, start, 0.25, -0.1f, [&] (double t) {
        const auto body = 0.35 * std::sin (twoPi * 185.0 * t) * std::exp (-t / 0.03);
        const auto rattle = 0.35 * noise.next() * std::exp (-t / 0.06);
        return static_cast<float> (body + rattle);
    });
}

void addHat (Channels& out, double start, double decay, std::uint32_t seed)
{
    Noise noise { seed };
    float previous = 0.0f;
    addSound (out, start, decay * 6.0, 0.35f, [&] (double t) {
        const auto white = noise.next();
        const auto bright = white - previous; // first difference: only the highs are left
        previous = white;
        return static_cast<float> (0.12 * bright * std::exp (-t / decay));
    });
}

// A sawtooth through a one-pole low-pass: a plain analogue-style bass or pad voice.
void addSaw (Channels& out, double start, double duration, double frequency, float level, float pan, double brightness)
{
    double phase = 0.0;
    double smoothed = 0.0;
    // One-pole coefficient 1 - e^(-2π fc / fs): brightness 1800 gives about 0.21 and brightness
    // 600 about 0.075; smaller values smooth more.
    const auto coefficient = 1.0 - std::exp (-twoPi * brightness / DemoSignal::sampleRate);

    addSound (out, start, duration, pan, [&] (double t) {
        phase += frequency / DemoSignal::sampleRate;
        // Keeps phase in [0, 1), so 2 * phase - 1 is a ramp from -1 to 1.
        phase -= std::floor (phase);
        smoothed += coefficient * ((2.0 * phase - 1.0) - smoothed);
        const auto attack = std::min (1.0, t / 0.01);
        const auto release = std::min (1.0, (duration - t) / 0.05);
        return static_cast<float> (level * smoothed * attack * std::max (0.0, release));
    });
}

double noteFrequency (int midiNote)
{
    // MIDI note 69 is 440 Hz and each semitone is a factor of 2^(1/12): note 33 gives 55 Hz and
    // note 57 gives 220 Hz.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

struct Bar
{
    int bassNote;
    int chord[3];
};

// A minor, F major, C major, G major.
constexpr Bar bars[] = { { 33, { 57, 60, 64 } },
                         { 29, { 57, 60, 65 } },
                         { 36, { 55, 60, 64 } },
                         { 31, { 55, 59, 62 } } };
} // namespace

std::vector<std::vector<float>> DemoSignal::make (double seconds)
{
    const auto length = static_cast<size_t> (std::max (0.0, seconds) * sampleRate);
    Channels out (numChannels, std::vector<float> (length, 0.0f));

    const auto barSeconds = stepSeconds * stepsPerBar;
    // For 8 seconds, ceil(8 / 2.18) = 4 bars; the last bar runs past the 384000-sample buffer and
    // addSound cuts it. Zero or negative seconds give no bars.
    const auto numBars = static_cast<int> (std::ceil (seconds / barSeconds));

    for (int bar = 0; bar < numBars; ++bar)
    {
        const auto& chords = bars[bar % 4];
        const auto barStart = bar * barSeconds;

        for (int i = 0; i < 3; ++i)
            addSaw (out, barStart, barSeconds, noteFrequency (chords.chord[i]), 0.07f, -0.6f + 0.6f * static_cast<float> (i), 1800.0);

        for (int step = 0; step < stepsPerBar; ++step)
        {
            const auto start = barStart + step * stepSeconds;
            // The seed depends only on bar and step, so each hit differs but is the same on every
            // run; the +1 keeps the first step's seed from being zero.
            const auto seed = static_cast<std::uint32_t> (bar * stepsPerBar + step + 1) * 2654435761u;

            if (step == 0 || step == 7 || step == 10)
                addKick (out, start);

            if (step == 4 || step == 12)
                addSnare (out, start, seed);

            if (step % 2 == 0)
                addHat (out, start, step == 14 ? 0.06 : 0.015, seed + 1);

            if (step % 2 == 0)
                addSaw (out, start, stepSeconds * 1.6, noteFrequency (chords.bassNote + (step == 6 ? 12 : 0)), 0.3f, 0.0f, 600.0);
        }
    }

    // A fixed gain, not a normalisation: the demo must not change with its length.
    for (auto& channel : out)
        for (auto& sample : channel)
            sample *= masterGain;

    return out;
}
