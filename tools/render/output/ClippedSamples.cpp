#include "output/ClippedSamples.h"

#include <cmath>

std::string ClippedSamples::describe (const std::string& name, int bitsPerSample, double outputDecibels, double lowestOutputDecibels, bool floatPossible) const
{
    if (numClipped == 0)
        return {};

    // The Output gain is the chain's last step: lowering it by the peak's level, and a
    // tenth of a decibel for the rounding and dither, keeps every sample in range.
    const auto peakDecibels = 20.0 * std::log10 (static_cast<double> (peak));
    const auto avoidingOutput = std::floor ((outputDecibels - peakDecibels - 0.05) * 10.0) / 10.0;
    const auto outputHelps = avoidingOutput >= lowestOutputDecibels;

    juce::StringArray remedies;

    if (outputHelps)
        remedies.add ("--set output=" + juce::String (avoidingOutput, 1));

    if (floatPossible)
        remedies.add ("a float output (--bits 32)");

    auto text = std::to_string (numClipped) + " of " + std::to_string (numSamples) + " samples of " + name + " clipped at "
        + std::to_string (bitsPerSample) + " bits (peak " + (peakDecibels >= 0.0 ? "+" : "")
        + juce::String (peakDecibels, 1).toStdString() + " dBFS)";

    if (remedies.isEmpty())
        return text + "; lower the Input or Output setting or the input's level to avoid it";

    return text + "; " + remedies.joinIntoString (" or ").toStdString() + " avoids it";
}
