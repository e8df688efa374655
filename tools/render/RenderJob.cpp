/*
 * Renders every input through the hosted plug-in: one plug-in instance per worker gets the same
 * state, preset and settings, then WorkerPool runs one task per input that reads, processes in
 * place and writes through its own writer. The single-input case opens its input and writer before
 * the plug-in loads, so bad paths fail first. The plot and saved state are staged as pending files
 * and committed only after every task has succeeded. Each file counts as progressPerFile units on
 * one shared ProgressBar.
 */
#include "RenderJob.h"

#include "AudioFileWriter.h"
#include "HostedPlugin.h"
#include "InputAudio.h"
#include "PendingFile.h"
#include "PlotPicture.h"
#include "PluginParameters.h"
#include "PluginState.h"
#include "PresetChoice.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "SignalSummary.h"
#include "WorkerPool.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace
{
// Samples read per chunk, rounded down in render to whole processing blocks.
constexpr int samplesPerRead = 16384;
// Every file weighs the same on the progress bar, however long it is.
constexpr juce::int64 progressPerFile = 1000;

// Summaries of the single input before and after processing, kept for the picture drawn once all
// tasks have succeeded.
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

juce::String describeAudio (const InputAudio& input, juce::int64 length)
{
    // Any channel count other than 1 is called stereo; for example 44100 Hz, one channel and 88200
    // samples give "44100 Hz, mono, 2.00 s".
    return juce::String (input.getSampleRate(), 0) + " Hz, " + (input.getNumChannels() == 1 ? "mono" : "stereo") + ", "
        + juce::String (static_cast<double> (length) / input.getSampleRate(), 2) + " s";
}

juce::String describeSampleFormat (const OutputSettings& settings)
{
    if (settings.format->isLossy())
        return juce::String (settings.format->name) + " quality " + juce::String (settings.quality);

    // Lossless formats report their depth, and the format name is left out when it shares WAV's
    // major format: 24 bits with dither in WAV give "24-bit dithered".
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

    // The parts follow the order in which they are applied, for the plot's caption.
    return parts.isEmpty() ? juce::String ("default settings") : parts.joinIntoString (" ");
}

// One input rendered into its output: read in chunks, processed in blocks, written.
// Returns the number of samples rendered.
juce::int64 render (InputAudio& input, HostedPlugin& plugin, int blockSize, AudioFileWriter& output, Plot* plot, ProgressBar& progress)
{
    const auto numChannels = input.getNumChannels();
    // A chunk holds whole blocks and always at least one: block size 512 gives 32 blocks of 16384
    // samples, while block size 20000 gives max(1, 0) = 1 block of 20000.
    const auto chunkSize = blockSize * std::max (1, samplesPerRead / blockSize);
    juce::AudioBuffer<float> chunk (numChannels, chunkSize);
    juce::int64 done = 0, progressShown = 0;

    while (true)
    {
        const auto numSamples = input.readNext (chunk, chunkSize);

        // A read of zero samples is the end of the input; a shorter read is the last chunk.
        if (numSamples == 0)
            break;

        if (plot != nullptr)
            plot->input.add (chunk, numSamples);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            // This buffer refers to chunk's own channel memory at an offset, so the plug-in writes
            // its output straight into chunk; the last block may be shorter than blockSize.
            juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), numChannels, start, std::min (blockSize, numSamples - start));
            plugin.process (block);
        }

        if (plot != nullptr)
            plot->output.add (chunk, numSamples);

        output.write (chunk, numSamples);
        done += numSamples;

        // Progress is scaled to the input's length: 8192 of 16384 samples done gives 500 units,
        // and only the change since the last report is added.
        const auto progressNow = done * progressPerFile / input.getLength();
        progress.add (progressNow - progressShown);
        progressShown = progressNow;
    }

    // Tops the file up to exactly progressPerFile even when the input ended early, so the bar can
    // reach 100%.
    progress.add (progressPerFile - progressShown);
    return done;
}

std::unique_ptr<AudioFileWriter> makeWriter (const RenderOptions& options, int task, const OutputSettings& settings, const InputAudio& input)
{
    return std::make_unique<AudioFileWriter> (options.outputFile (task), settings, input.getSampleRate(), input.getNumChannels(),
                                              input.isLengthKnown() ? input.getLength() : 0, input.getMetadata());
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
    // The preset is looked up once, before any plug-in loads, and then applied to every worker.
    const auto preset = options.preset.isNotEmpty() ? std::optional<Preset> (PresetChoice::find (options.preset)) : std::nullopt;

    // The inputs to render: files, or the demo (an empty file).
    juce::Array<juce::File> inputs = options.inputs;

    if (options.rendersAudio() && inputs.isEmpty())
        inputs.add (juce::File());

    // When only parameter work was asked for, no input is rendered, yet one plug-in is still
    // loaded below for listing or saving.
    if (! options.rendersAudio())
        inputs.clear();

    if (options.outputIsFolder && ! options.output.isDirectory())
        throw RenderError ("output folder '" + options.output.getFullPathName().toStdString() + "' does not exist");

    // A single input is checked before anything else, as it is all the run has to do.
    std::unique_ptr<InputAudio> singleInput;

    // An empty file here means the built-in demo, made with the requested length.
    if (inputs.size() == 1)
        singleInput = inputs[0] == juce::File() ? InputAudio::makeDemo (options.demoSeconds) : InputAudio::openFile (inputs[0]);

    const auto stateToLoad = options.stateToLoad != juce::File() ? PluginState::readFile (options.stateToLoad) : juce::MemoryBlock();
    const auto outputSettings = options.outputSettings();

    // Its output too: a folder that cannot be written to ends the run before the plug-in loads.
    std::unique_ptr<AudioFileWriter> singleOutput;

    // Making the writer now means an output that cannot be created fails before the plug-in loads.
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
    // With several inputs the plug-ins are made at 48000 Hz; each task prepares its plug-in again
    // for its own input's rate.
    const auto sampleRate = singleInput != nullptr ? singleInput->getSampleRate() : 48000.0;
    std::vector<std::unique_ptr<HostedPlugin>> plugins;

    for (int i = 0; i < numWorkers; ++i)
    {
        auto plugin = std::make_unique<HostedPlugin> (bundle, sampleRate, options.blockSize);

        // The order is state, then preset, then --set, so each later step overrides the earlier
        // ones.
        if (! stateToLoad.isEmpty())
            PluginState::set (plugin->getInstance(), stateToLoad);

        // The IDs come from the state the plug-in reports after any state was loaded.
        PluginParameters parameters (plugin->getInstance(), PluginState::parameterIds (PluginState::get (plugin->getInstance())));

        if (preset)
            for (size_t v = 0; v < preset->values.size(); ++v)
                parameters.set (ParameterTable::all()[v].id, juce::String (preset->values[v], 3));

        for (const auto& setting : options.settings)
            parameters.set (setting.parameter, setting.valueText);

        // Only the first worker reports, since all workers carry the same settings.
        if (i == 0 && options.listParameters)
            report << parameters.describe() << std::flush;

        plugins.push_back (std::move (plugin));
    }

    if (savedState)
    {
        // The state is taken from the first worker after every setting has been applied; it goes
        // into the pending file now but is committed only at the end.
        const auto state = PluginState::get (plugins.front()->getInstance());

        if (state.isEmpty())
            throw RenderError ("the plug-in gave no state to save");

        savedState->getStream().write (state.getData(), state.getSize());
    }

    // Outputs that two inputs would share fail rather than overwrite each other.
    juce::StringArray outputPaths;

    // Every path is computed up front so that each task can tell whether an earlier input claims
    // the same path.
    for (int i = 0; i < inputs.size(); ++i)
        outputPaths.add (options.outputFile (i).getFullPathName());

    ProgressBar progress (inputs.size() * progressPerFile);
    std::atomic<int> failures { 0 };

    WorkerPool::run (numWorkers, inputs.size(), [&] (int worker, int task) {
        const auto& inputFile = inputs.getReference (task);

        try
        {
            // indexOf returns the first match, so when inputs 0 and 2 share a path, task 2 fails
            // and task 0 still renders.
            if (outputPaths.indexOf (outputPaths[task]) != task)
                throw RenderError ("input '" + options.inputName (task).toStdString() + "' would be written to '"
                                   + outputPaths[task].toStdString() + "', the output of an earlier input");

            std::unique_ptr<InputAudio> opened;
            // With one input the already opened input is used; otherwise each task opens its own,
            // owned by `opened`.
            auto* input = singleInput != nullptr ? singleInput.get() : (opened = InputAudio::openFile (inputFile)).get();
            // The pre-made writer exists only when there is one input, so it is moved out by the
            // only task.
            auto writer = singleOutput != nullptr ? std::move (singleOutput) : makeWriter (options, task, outputSettings, *input);
            auto& output = *writer;
            auto& plugin = *plugins[static_cast<size_t> (worker)];

            // Each task prepares the plug-in again for its input's channel count and rate, handing
            // the call to the message thread through WorkerPool::onMessageThread.
            WorkerPool::onMessageThread ([&] { plugin.prepare (input->getNumChannels(), input->getSampleRate(), options.blockSize); });
            const auto length = render (*input, plugin, options.blockSize, output, plot ? &*plot : nullptr, progress);
            output.finish();

            auto line = "wrote " + options.outputName (task) + " (" + describeAudio (*input, length) + ", "
                + describeSampleFormat (outputSettings) + ")";

            if (! output.getKeptMetadata().empty())
                line += " with its " + juce::String (joined (output.getKeptMetadata()));

            if (! output.getDroppedMetadata().empty())
                progress.printLine ("plinker-render: note: " + std::string (outputSettings.format->name) + " output cannot hold the "
                                    + joined (output.getDroppedMetadata()) + " of '" + options.inputName (task).toStdString() + "'");

            // A header that promises more samples than the file holds is reported, not treated as
            // a failure.
            if (input->isLengthKnown() && length < input->getLength())
                progress.printLine ("plinker-render: warning: '" + options.inputName (task).toStdString() + "' ends after "
                                    + std::to_string (length) + " of the " + std::to_string (input->getLength())
                                    + " samples its header promises; the output ends there too");

            progress.printLine (line.toStdString(), report);
        }
        catch (const std::exception& error)
        {
            // The failure is counted and printed, so it does not leave this task's lambda, and the
            // run still ends with 1 below.
            ++failures;
            progress.printLine (std::string ("plinker-render: error: ") + error.what());
        }
    });

    // Returning here leaves the plot and saved state uncommitted after any failed input.
    if (failures > 0)
        return 1;

    // A plot exists only with a single input, so singleInput is set here.
    if (plot)
    {
        plot->input.finish();
        plot->output.finish();
        const auto title = plugins.front()->getInstance().getName() + ": " + singleInput->getDescription();
        const auto picture = PlotPicture::draw (plot->input, plot->output, title,
                                                describeAudio (*singleInput, singleInput->getLength()) + "  |  " + describeSettings (options));

        // The picture is encoded into the pending file, and the file is committed only if encoding
        // succeeds.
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
