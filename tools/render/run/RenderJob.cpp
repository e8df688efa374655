#include "run/RenderJob.h"

#include "ParameterIDs.h"
#include "RenderError.h"
#include "command/InputOutputClash.h"
#include "files/FileName.h"
#include "files/PendingFile.h"
#include "input/InputAudio.h"
#include "input/NonFiniteInput.h"
#include "output/AudioFileWriter.h"
#include "output/PlotPicture.h"
#include "output/Resampler.h"
#include "output/SignalSummary.h"
#include "plugin/HostedPlugin.h"
#include "plugin/PluginParameters.h"
#include "plugin/PluginState.h"
#include "plugin/PresetChoice.h"
#include "run/ProgressBar.h"
#include "run/WorkerPool.h"

#include <atomic>
#include <iostream>
#include <optional>

namespace
{
constexpr int samplesPerRead = 16384;
constexpr juce::int64 progressPerFile = 1000;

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

int rateOf (const InputAudio& input)
{
    return static_cast<int> (std::lround (input.getSampleRate()));
}

juce::String describeAudio (const InputAudio& input, juce::int64 length, int outputRate = 0)
{
    const auto resampled = outputRate != 0 && outputRate != rateOf (input) ? " resampled to " + juce::String (outputRate) + " Hz" : juce::String();
    return juce::String (input.getSampleRate(), 0) + " Hz" + resampled + ", " + (input.getNumChannels() == 1 ? "mono" : "stereo") + ", "
        + juce::String (static_cast<double> (length) / input.getSampleRate(), 2) + " s";
}

juce::String describeSampleFormat (const OutputSettings& settings)
{
    if (settings.format->isLossy())
        return juce::String (settings.format->name) + " quality " + juce::String (settings.quality);

    const auto depth = settings.bitsPerSample == 32 ? juce::String ("32-bit float") : juce::String (settings.bitsPerSample) + "-bit";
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

// One input rendered into its output: read in chunks, processed in blocks, resampled
// where the output's rate differs, written. Returns the number of samples rendered.
juce::int64 render (InputAudio& input, HostedPlugin& plugin, int blockSize, AudioFileWriter& output, Resampler* resampler, Plot* plot,
                    ProgressBar& progress, NonFiniteInput& nonFinite)
{
    const Resampler::Sink write = [&output] (const juce::AudioBuffer<float>& audio, int numSamples) { output.write (audio, numSamples); };
    const auto numChannels = input.getNumChannels();
    const auto chunkSize = blockSize * std::max (1, samplesPerRead / blockSize);
    juce::AudioBuffer<float> chunk (numChannels, chunkSize);
    juce::int64 done = 0, progressShown = 0;

    while (true)
    {
        const auto numSamples = input.readNext (chunk, chunkSize);

        if (numSamples == 0)
            break;

        nonFinite.clean (chunk, numSamples, done);

        if (plot != nullptr)
            plot->input.add (chunk, numSamples);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), numChannels, start, std::min (blockSize, numSamples - start));
            plugin.process (block);
        }

        if (plot != nullptr)
            plot->output.add (chunk, numSamples);

        if (resampler != nullptr)
            resampler->process (chunk, numSamples, write);
        else
            output.write (chunk, numSamples);

        done += numSamples;

        const auto progressNow = done * progressPerFile / input.getLength();
        progress.add (progressNow - progressShown);
        progressShown = progressNow;
    }

    if (resampler != nullptr)
        resampler->finish (write);

    progress.add (progressPerFile - progressShown);
    return done;
}

// --rate, else the input's rate where the output type holds it, else the nearest it does.
int outputRate (const RenderOptions& options, const OutputSettings& settings, const InputAudio& input)
{
    return options.sampleRate != 0 ? options.sampleRate : settings.format->nearestRate (rateOf (input));
}

std::unique_ptr<AudioFileWriter> makeWriter (const RenderOptions& options, int task, const OutputSettings& settings, const InputAudio& input)
{
    const auto rate = outputRate (options, settings, input);
    const auto ratio = rate / input.getSampleRate();
    const auto length = input.isLengthKnown() ? static_cast<juce::int64> (std::llround (static_cast<double> (input.getLength()) * ratio)) : 0;
    return std::make_unique<AudioFileWriter> (options.outputFile (task), settings, rate, input.getNumChannels(), length,
                                              rate == rateOf (input) ? input.getMetadata() : input.getMetadata().resampled (ratio),
                                              options.writesStandardOutput);
}

// The last line of a batch, so that its failures are not lost among the other lines.
std::string describeBatch (const RenderOptions& options, const std::vector<char>& failed)
{
    std::vector<std::string> names;

    for (size_t i = 0; i < failed.size(); ++i)
        if (failed[i] != 0)
            names.push_back ("'" + options.inputName (static_cast<int> (i)).toStdString() + "'");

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
} // namespace

int runRenderJob (const RenderOptions& options, std::ostream& report)
{
    const auto preset = options.preset.isNotEmpty() ? std::optional<Preset> (PresetChoice::find (options.preset)) : std::nullopt;

    // The inputs to render: files, or the demo (an empty file).
    juce::Array<juce::File> inputs = options.inputs;

    if (options.rendersAudio() && inputs.isEmpty())
        inputs.add (juce::File());

    if (! options.rendersAudio())
        inputs.clear();

    if (options.outputIsFolder && ! FileName::isDirectory (options.output))
        throw RenderError ("output folder '" + options.output.getFullPathName().toStdString() + "' does not exist");

    // Before any output, temporary or not, is made.
    InputOutputClash::refuse (options);

    if (options.plot != juce::File() && options.plot.getFileExtension().isNotEmpty() && ! options.plot.hasFileExtension ("png"))
        throw RenderError ("--plot writes PNG pictures: name the file .png, got '" + options.plot.getFileName().toStdString() + "'");

    for (const auto& note : InputOutputClash::notes (options))
        std::cerr << note << std::endl;

    // A single input is checked before anything else, as it is all the run has to do.
    std::unique_ptr<InputAudio> singleInput;

    if (inputs.size() == 1)
        singleInput = inputs[0] == juce::File() ? InputAudio::makeDemo (options.demoSeconds) : InputAudio::openFile (inputs[0], options.inputName (0));

    const auto stateToLoad = options.stateToLoad != juce::File() ? PluginState::readFile (options.stateToLoad) : juce::MemoryBlock();
    const auto outputSettings = options.outputSettings();

    // Its output too: a folder that cannot be written to ends the run before the plug-in loads.
    std::unique_ptr<AudioFileWriter> singleOutput;

    if (singleInput != nullptr)
        singleOutput = makeWriter (options, 0, outputSettings, *singleInput);

    // Every output is written under a temporary name first and moved into place at the end.
    std::optional<Plot> plot;
    std::optional<PendingFile> savedState;

    if (singleInput != nullptr && options.plot != juce::File())
        plot.emplace (options.plot, *singleInput);

    if (options.stateToSave != juce::File())
        savedState.emplace (options.stateToSave, "state file");

    // One plug-in instance per worker, all with the same state and settings.
    const auto numWorkers = std::max (1, std::min (options.jobs, inputs.size()));
    const auto bundle = options.plugin != juce::File() ? options.plugin : HostedPlugin::findDefaultBundle();
    const auto sampleRate = singleInput != nullptr ? singleInput->getSampleRate() : 48000.0;
    std::vector<std::unique_ptr<HostedPlugin>> plugins;
    double outputDecibels = 0.0; // the Output setting, for the advice on clipping

    for (int i = 0; i < numWorkers; ++i)
    {
        auto plugin = std::make_unique<HostedPlugin> (bundle, sampleRate, options.blockSize);

        if (! stateToLoad.isEmpty())
            PluginState::set (plugin->getInstance(), stateToLoad);

        PluginParameters parameters (plugin->getInstance(), PluginState::parameterIds (PluginState::get (plugin->getInstance())));

        if (preset)
            for (size_t v = 0; v < preset->values.size(); ++v)
                parameters.set (ParameterTable::all()[v].id, juce::String (preset->values[v], 3));

        for (const auto& setting : options.settings)
            if (const auto warning = parameters.set (setting.parameter, setting.valueText); i == 0 && ! warning.empty())
                std::cerr << "plinker-render: warning: " << warning << std::endl;

        outputDecibels = parameters.currentNumber (outputID);

        if (i == 0 && options.listParameters)
            report << parameters.describe() << std::flush;

        plugins.push_back (std::move (plugin));
    }

    if (savedState)
    {
        const auto state = PluginState::get (plugins.front()->getInstance());

        if (state.isEmpty())
            throw RenderError ("the plug-in gave no state to save");

        savedState->getStream().write (state.getData(), state.getSize());
    }

    // Outputs that two inputs would share fail rather than overwrite each other.
    juce::StringArray outputPaths;

    for (int i = 0; i < inputs.size(); ++i)
        outputPaths.add (options.outputFile (i).getFullPathName());

    ProgressBar progress (inputs.size() * progressPerFile);
    std::atomic<int> failures { 0 };
    std::vector<char> failed (static_cast<size_t> (inputs.size()), 0); // by task, each written by its worker only

    WorkerPool::run (numWorkers, inputs.size(), [&] (int worker, int task) {
        const auto& inputFile = inputs.getReference (task);

        try
        {
            if (outputPaths.indexOf (outputPaths[task]) != task)
                throw RenderError ("input '" + options.inputName (task).toStdString() + "' would be written to '"
                                   + outputPaths[task].toStdString() + "', the output of an earlier input");

            std::unique_ptr<InputAudio> opened;
            auto* input = singleInput != nullptr ? singleInput.get() : (opened = InputAudio::openFile (inputFile, options.inputName (task))).get();
            auto writer = singleOutput != nullptr ? std::move (singleOutput) : makeWriter (options, task, outputSettings, *input);
            auto& output = *writer;
            auto& plugin = *plugins[static_cast<size_t> (worker)];

            // The plug-in runs at the input's rate; the output may need another.
            const auto rate = outputRate (options, outputSettings, *input);
            std::optional<Resampler> resampler;

            if (rate != rateOf (*input))
                resampler.emplace (input->getSampleRate(), rate, input->getNumChannels());

            if (resampler && options.sampleRate == 0)
                progress.printLine ("plinker-render: note: " + std::string (outputSettings.format->name) + " output cannot hold "
                                    + juce::String (input->getSampleRate(), 0).toStdString() + " Hz: '" + options.inputName (task).toStdString()
                                    + "' is resampled to " + std::to_string (rate) + " Hz (--rate sets another rate)");

            WorkerPool::onMessageThread ([&] { plugin.prepare (input->getNumChannels(), input->getSampleRate(), options.blockSize); });
            NonFiniteInput nonFinite;
            const auto length = render (*input, plugin, options.blockSize, output, resampler ? &*resampler : nullptr, plot ? &*plot : nullptr,
                                        progress, nonFinite);
            output.finish();

            auto line = "wrote " + options.outputName (task) + " (" + describeAudio (*input, length, rate) + ", "
                + describeSampleFormat (outputSettings) + ")";

            if (! output.getKeptMetadata().empty())
                line += " with its " + juce::String (joined (output.getKeptMetadata()));

            if (! output.getDroppedMetadata().empty())
                progress.printLine ("plinker-render: note: " + std::string (outputSettings.format->name) + " output cannot hold the "
                                    + joined (output.getDroppedMetadata()) + " of '" + options.inputName (task).toStdString() + "'");

            const auto inputShown = "'" + options.inputName (task).toStdString() + "'";
            const auto outputShown = "'" + options.outputName (task).toStdString() + "'";

            for (const auto& warning : { input->describeShortfall (inputShown, length),
                                         nonFinite.describe (inputShown, input->getSampleRate()),
                                         output.getClipping().describe (outputShown, outputSettings.bitsPerSample, outputDecibels,
                                                                        ParameterTable::withID (outputID).minimum, outputSettings.format->takesBits (32)) })
                if (! warning.empty())
                    progress.printLine ("plinker-render: warning: " + warning);

            progress.printLine (line.toStdString(), report);
        }
        catch (const std::exception& error)
        {
            ++failures;
            failed[static_cast<size_t> (task)] = 1;
            progress.printLine (std::string ("plinker-render: error: ") + error.what());
        }
    });

    if (inputs.size() > 1)
        progress.printLine (describeBatch (options, failed));

    if (failures > 0)
        return 1;

    if (plot)
    {
        plot->input.finish();
        plot->output.finish();
        const auto title = plugins.front()->getInstance().getName() + ": " + singleInput->getDescription();
        const auto picture = PlotPicture::draw (plot->input, plot->output, title,
                                                describeAudio (*singleInput, singleInput->getLength()) + "  |  " + describeSettings (options));

        if (! juce::PNGImageFormat().writeImageToStream (picture, plot->file.getStream()))
            throw RenderError ("cannot encode the plot as PNG");

        plot->file.commit();
        progress.printLine ("wrote " + plot->file.getTarget().getFullPathName().toStdString(), report);
    }

    if (savedState)
    {
        savedState->commit();
        progress.printLine ("wrote " + savedState->getTarget().getFullPathName().toStdString(), report);
    }

    return 0;
}
