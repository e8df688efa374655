/*
 * Builds the preset tests' speech, drum and demo signals from fixed arithmetic alone. A xorshift
 * noise source and a two-pole resonator shape mono samples into a vector, normalise scales that
 * vector to a target peak, and stereoFrom splits it into two slightly unequal channels. speech and
 * drumLoop each make a fresh Noise, so every call with the same length returns the same samples.
 * demo only copies the renderer's demo channels into a buffer.
 */
#include "TestSignals.h"

#include "input/DemoSignal.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Xorshift generator with shifts 13, 17 and 5, so a nonzero state never becomes zero. next maps
// the 32-bit state onto [-1, 1) by dividing by 2^31 and subtracting 1.
struct Noise
{
    std::uint32_t state = 0x2545f491;

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float> (state) / 2147483648.0f - 1.0f;
    }
};

// A two-pole resonator: a formant or a drum's body.
struct Resonator
{
    // The poles sit at radius r = exp(-pi × bandwidth / rate) and angle 2 pi × frequency / rate,
    // and gain = 1 - r keeps the output scale small. For an 80 Hz bandwidth at 48 kHz, r is about
    // 0.99478 and gain about 0.0052.
    Resonator (double frequency, double bandwidth)
    {
        const auto r = std::exp (-juce::MathConstants<double>::pi * bandwidth / TestSignals::sampleRate);
        a1 = 2.0 * r * std::cos (twoPi * frequency / TestSignals::sampleRate);
        a2 = -r * r;
        gain = 1.0 - r;
    }

    // Computes y = gain × x + a1 × y[n-1] + a2 × y[n-2]. The two past outputs are kept between
    // calls.
    double process (double x)
    {
        const auto y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }

    double a1, a2, gain, y1 = 0.0, y2 = 0.0;
};

// Left gets mono × (1 - spread) and right gets mono × (1 + spread) × 0.9. For spread 0.05 that is
// 0.95 and 0.945, so the channels differ a little in level.
juce::AudioBuffer<float> stereoFrom (const std::vector<float>& mono, float spread)
{
    juce::AudioBuffer<float> buffer (2, static_cast<int> (mono.size()));

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, mono[static_cast<size_t> (i)] * (1.0f - spread));
        buffer.setSample (1, i, mono[static_cast<size_t> (i)] * (1.0f + spread) * 0.9f);
    }

    return buffer;
}

// Scales every sample by peak / largest absolute value, so the loudest sample lands exactly on
// peak. An all-silent or empty vector is left unchanged.
void normalise (std::vector<float>& samples, float peak)
{
    float largest = 0.0f;

    for (auto s : samples)
        largest = std::max (largest, std::abs (s));

    if (largest > 0.0f)
        for (auto& s : samples)
            s *= peak / largest;
}
} // namespace

namespace TestSignals
{
juce::AudioBuffer<float> speech (double seconds)
{
    const auto length = static_cast<size_t> (seconds * sampleRate);
    std::vector<float> out (length);
    Noise noise;

    // Vowels as formant triples (Hz): a, e, i, o, u.
    const double vowels[][3] = { { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 270, 2290, 3010 }, { 570, 840, 2410 }, { 300, 870, 2240 } };
    constexpr double syllableSeconds = 0.24;
    double phase = 0.0;

    for (size_t start = 0; start < length;)
    {
        // Each syllable is 0.24 × 48000 = 11520 samples, so this is the syllable's index. Stepping
        // the vowel by three modulo five gives the order a, o, e, u, i, which then repeats.
        const auto syllable = start / static_cast<size_t> (syllableSeconds * sampleRate);
        const auto& vowel = vowels[(syllable * 3) % 5];
        // The resonators are made fresh for each syllable, so formant ringing does not carry into
        // the next vowel.
        Resonator f1 (vowel[0], 80.0), f2 (vowel[1], 110.0), f3 (vowel[2], 160.0);
        // The last syllable is cut at length, so its along never reaches 1.
        const auto end = std::min (length, start + static_cast<size_t> (syllableSeconds * sampleRate));

        for (auto i = start; i < end; ++i)
        {
            const auto t = static_cast<double> (i - start) / sampleRate;
            const auto along = t / syllableSeconds;
            // The pitch glides down over each phrase of four syllables, like a sentence.
            const auto pitch = 150.0 - 40.0 * (static_cast<double> (syllable % 4) + along) / 4.0;
            // Pitch runs from 150 Hz at the start of syllable 0 down to 110 Hz at the end of
            // syllable 3, then jumps back. phase is never reset, so the pulse train itself runs on
            // across syllable boundaries without a jump.
            phase += pitch / sampleRate;
            // Each period is a positive pulse for its first 8% and -0.087 for the rest. Since 0.08
            // × 1 + 0.92 × -0.087 ≈ 0, the train carries almost no DC into the resonators.
            const auto pulse = phase - std::floor (phase) < 0.08 ? 1.0 : -0.087;

            // Voiced middle, a consonant's noise burst at the start, silence at the end.
            const auto voicing = along < 0.15 ? 0.0 : along < 0.8 ? std::sin (juce::MathConstants<double>::pi * (along - 0.15) / 0.65)
                                                                  : 0.0;
            // Breath noise rises and falls as a half sine over the first 15% of the syllable,
            // peaking at 0.25, while voicing is still zero.
            const auto breath = along < 0.15 ? 0.25 * std::sin (juce::MathConstants<double>::pi * along / 0.15) : 0.0;
            const auto source = voicing * pulse;
            const auto voiced = 6.0 * f1.process (source) + 4.0 * f2.process (source) + 2.0 * f3.process (source);

            out[i] = static_cast<float> (voiced + breath * noise.next());
        }

        start = end;
    }

    normalise (out, 0.7f);
    return stereoFrom (out, 0.05f);
}

juce::AudioBuffer<float> drumLoop (double seconds)
{
    const auto length = static_cast<size_t> (seconds * sampleRate);
    std::vector<float> out (length);
    Noise noise;
    // A sixteenth note at 96 bpm lasts 60 / 96 / 4 = 0.15625 s, which is 7500 samples at 48 kHz.
    constexpr double stepSeconds = 60.0 / 96.0 / 4.0;
    const auto stepLength = static_cast<size_t> (stepSeconds * sampleRate);

    // One bar of sixteenths: k kick, s snare, h closed hat, o open hat.
    const char pattern[] = "k.h.s.h.k.hks.ho";

    // Walks the steps until a step's start passes the end. Each hit rings for two steps and is
    // added into out, so it overlaps the next hit, and the inner loop stops at length.
    for (size_t step = 0; step * stepLength < length; ++step)
    {
        const auto hit = pattern[step % 16];
        const auto first = step * stepLength;
        // Only the snare and the hats feed this filter: 190 Hz and 60 Hz wide for the snare body,
        // 8000 Hz and 3000 Hz wide for the hats.
        Resonator body (hit == 's' ? 190.0 : 8000.0, hit == 's' ? 60.0 : 3000.0);

        // A '.' step breaks out at once and adds nothing. Closed hats decay as e^(-60 t) and open
        // ones as e^(-9 t), so an open hat is still at about 0.245 when the next step starts.
        for (auto i = first; i < std::min (length, first + 2 * stepLength); ++i)
        {
            const auto t = static_cast<double> (i - first) / sampleRate;
            double value = 0.0;

            // The kick's phase is the integral of a frequency of 45 + 60 e^(-25 t) Hz. Its pitch
            // therefore falls from 105 Hz to 45 Hz while the level decays as e^(-9 t).
            if (hit == 'k')
                value = std::sin (twoPi * (45.0 * t + 60.0 * (1.0 - std::exp (-t * 25.0)) / 25.0)) * std::exp (-t * 9.0);
            else if (hit == 's')
                value = 0.6 * noise.next() * std::exp (-t * 18.0) + 12.0 * body.process (noise.next()) * std::exp (-t * 12.0);
            else if (hit == 'h' || hit == 'o')
                value = 0.25 * (noise.next() - 0.9 * body.process (noise.next()) * 8.0) * std::exp (-t * (hit == 'h' ? 60.0 : 9.0));
            else
                break;

            out[i] += static_cast<float> (value);
        }
    }

    normalise (out, 0.8f);
    return stereoFrom (out, 0.1f);
}

juce::AudioBuffer<float> demo (double seconds)
{
    // The buffer takes its channel count from the vector and its length from the first channel,
    // then copies each channel in full.
    const auto channels = DemoSignal::make (seconds);
    juce::AudioBuffer<float> buffer (static_cast<int> (channels.size()), static_cast<int> (channels[0].size()));

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, channels[static_cast<size_t> (c)].data(), buffer.getNumSamples());

    return buffer;
}
} // namespace TestSignals
