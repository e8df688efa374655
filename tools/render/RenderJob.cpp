#include "RenderJob.h"

#include "HostedPlugin.h"
#include "InputAudio.h"
#include "OutputWav.h"
#include "PendingFile.h"
#include "PlotPicture.h"
#include "PluginParameters.h"
#include "PluginState.h"
#include "PresetChoice.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "SignalSummary.h"

#include <optional>

namespace
{
constexpr int samplesPerRead = 16384;

struct Plot
{
    Plot (const juce::File& target, const InputAudio& audio)
        : file (target, "plot"),
          input (audio.getSampleRate(), audio.getLength()),
          output (audio.getSampleRate(), audio.getLength())
    {
    }

    PendingFile file;
    SignalSummary input, output;
};

void render (InputAudio& input, HostedPlugin& plugin, int blockSize, OutputWav& wav, Plot* plot)
{
    const auto numChannels = input.getNumChannels();
    const auto chunkSize = blockSize * std::max (1, samplesPerRead / blockSize);
    juce::AudioBuffer<float> chunk (numChannels, chunkSize);
    ProgressBar progress (input.getLength());

    for (juce::int64 done = 0; done < input.getLength();)
    {
        const auto numSamples = static_cast<int> (std::min<juce::int64> (chunkSize, input.getLength() - done));
        input.readNext (chunk, numSamples);

        if (plot != nullptr)
            plot->input.add (chunk, numSamples);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), numChannels, start, std::min (blockSize, numSamples - start));
            plugin.process (block);
        }

        if (plot != nullptr)
            plot->output.add (chunk, numSamples);

        wav.write (chunk, numSamples);
        done += numSamples;
        progress.update (done);
    }
}

juce::String describeAudio (const InputAudio& input)
{
    return juce::String (input.getSampleRate(), 0) + " Hz, " + (input.getNumChannels() == 1 ? "mono" : "stereo") + ", "
        + juce::String (static_cast<double> (input.getLength()) / input.getSampleRate(), 2) + " s";
}

juce::String describeSampleFormat (int bitsPerSample)
{
    return bitsPerSample == 32 ? juce::String ("32-bit float") : juce::String (bitsPerSample) + "-bit";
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
} // namespace

void runRenderJob (const RenderOptions& options, std::ostream& report)
{
    const auto preset = options.preset.isNotEmpty() ? std::optional<Preset> (PresetChoice::find (options.preset)) : std::nullopt;

    std::unique_ptr<InputAudio> input;

    if (options.rendersAudio())
        input = options.input == juce::File() ? InputAudio::makeDemo (options.demoSeconds) : InputAudio::openFile (options.input);

    const auto stateToLoad = options.stateToLoad != juce::File() ? PluginState::readFile (options.stateToLoad) : juce::MemoryBlock();

    // Every output is written under a temporary name first and moved into place at the end.
    std::optional<OutputWav> wav;
    std::optional<Plot> plot;
    std::optional<PendingFile> savedState;

    if (input != nullptr)
        wav.emplace (options.outputFile(), input->getSampleRate(), input->getNumChannels(), options.bitsPerSample);

    if (input != nullptr && options.plot != juce::File())
        plot.emplace (options.plot, *input);

    if (options.stateToSave != juce::File())
        savedState.emplace (options.stateToSave, "state file");

    const auto sampleRate = input != nullptr ? input->getSampleRate() : 48000.0;
    HostedPlugin plugin (options.plugin != juce::File() ? options.plugin : HostedPlugin::findDefaultBundle(), sampleRate, options.blockSize);

    if (! stateToLoad.isEmpty())
        PluginState::set (plugin.getInstance(), stateToLoad);

    PluginParameters parameters (plugin.getInstance(), PluginState::parameterIds (PluginState::get (plugin.getInstance())));

    if (preset)
        for (size_t i = 0; i < preset->values.size(); ++i)
            parameters.set (ParameterTable::all()[i].id, juce::String (preset->values[i], 3));

    for (const auto& setting : options.settings)
        parameters.set (setting.parameter, setting.valueText);

    if (options.listParameters)
        report << parameters.describe() << std::flush;

    if (savedState)
    {
        const auto state = PluginState::get (plugin.getInstance());

        if (state.isEmpty())
            throw RenderError ("the plug-in gave no state to save");

        savedState->getStream().write (state.getData(), state.getSize());
    }

    if (input != nullptr)
    {
        plugin.prepare (input->getNumChannels(), input->getSampleRate(), options.blockSize);
        render (*input, plugin, options.blockSize, *wav, plot ? &*plot : nullptr);
    }

    if (plot)
    {
        plot->input.finish();
        plot->output.finish();
        const auto title = plugin.getInstance().getName() + ": " + input->getDescription();
        const auto picture = PlotPicture::draw (plot->input, plot->output, title, describeAudio (*input) + "  |  " + describeSettings (options));

        if (! juce::PNGImageFormat().writeImageToStream (picture, plot->file.getStream()))
            throw RenderError ("cannot encode the plot as PNG");
    }

    if (wav)
    {
        wav->finish();
        report << "wrote " << wav->getTarget().getFullPathName() << " (" << describeAudio (*input) << ", " << describeSampleFormat (options.bitsPerSample) << ")\n";
    }

    if (plot)
    {
        plot->file.commit();
        report << "wrote " << plot->file.getTarget().getFullPathName() << "\n";
    }

    if (savedState)
    {
        savedState->commit();
        report << "wrote " << savedState->getTarget().getFullPathName() << "\n";
    }
}
