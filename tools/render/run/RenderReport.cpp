/*
 * Turns options, audio and output settings into the text a render job prints. Each function works
 * only from its arguments and keeps nothing between calls. The audio and sample-format texts go
 * inside each "wrote" line, the settings text goes under the plot, and the batch line closes a
 * batch.
 */
#include "run/RenderReport.h"

namespace RenderReport
{
juce::String describeAudio (const InputAudio& input, juce::int64 length, int resampledTo)
{
    const auto resampled = resampledTo != 0 ? " resampled to " + juce::String (resampledTo) + " Hz" : juce::String();
    // Any channel count other than one reads as stereo, and the seconds are the samples divided by
    // the input's rate: 96000 samples of a two-channel input at 48000 Hz give "48000 Hz, stereo,
    // 2.00 s".
    return juce::String (input.getSampleRate(), 0) + " Hz" + resampled + ", " + (input.getNumChannels() == 1 ? "mono" : "stereo") + ", "
        + juce::String (static_cast<double> (length) / input.getSampleRate(), 2) + " s";
}

juce::String describeSampleFormat (const OutputSettings& settings)
{
    if (settings.format->isLossy())
        return juce::String (settings.format->name) + " quality " + juce::String (settings.quality);

    const auto depth = settings.bitsPerSample == 32 ? juce::String ("32-bit float") : juce::String (settings.bitsPerSample) + "-bit";
    // Formats that share WAV's major format leave out the type name, so a 24-bit dithered WAV
    // reads "24-bit dithered".
    return (settings.format->majorFormat == OutputFormat::forExtension ("wav")->majorFormat ? juce::String() : juce::String (settings.format->name) + " ")
        + depth + (settings.dither ? " dithered" : "");
}

juce::String describeSettings (const RenderOptions& options)
{
    juce::StringArray parts;

    if (options.stateToLoad != juce::File())
        parts.add ("state " + options.stateToLoad.getFileName());

    if (options.preset.isNotEmpty())
        parts.add ("preset " + options.preset);

    for (const auto& setting : options.settings)
        parts.add (setting.parameter + "=" + setting.valueText);

    return parts.isEmpty() ? juce::String ("default settings") : parts.joinIntoString (" ");
}

// The last line of a batch, so that its failures are not lost among the other lines.
std::string describeBatch (const RenderOptions& options, const std::vector<char>& failed)
{
    std::vector<std::string> names;

    for (size_t i = 0; i < failed.size(); ++i)
        if (failed[i] != 0)
            names.push_back ("'" + options.inputName (static_cast<int> (i)).toStdString() + "'");

    // With failed {0, 1, 0} this gives "2 of 3 files rendered; failed: " followed by the second
    // input's quoted name.
    std::string line = "plinker-render: " + std::to_string (failed.size() - names.size()) + " of " + std::to_string (failed.size()) + " files rendered";

    for (size_t i = 0; i < names.size(); ++i)
        line += (i == 0 ? "; failed: " : ", ") + names[i];

    return line;
}

std::string joined (const std::vector<std::string>& names)
{
    std::string text;

    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;

    return text;
}
} // namespace RenderReport
