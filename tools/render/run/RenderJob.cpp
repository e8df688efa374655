#include "run/RenderJob.h"

#include "ParameterIDs.h"
#include "RenderError.h"
#include "command/InputOutputClash.h"
#include "files/FileName.h"
#include "output/PlotPicture.h"
#include "plugin/PluginParameters.h"
#include "plugin/PluginState.h"
#include "plugin/PresetChoice.h"
#include "run/RenderReport.h"
#include "run/RenderTask.h"
#include "run/WorkerPool.h"

#include <algorithm>
#include <iostream>

namespace
{
// The inputs to render: files, or the demo (an empty file).
juce::Array<juce::File> listInputs (const RenderOptions& options)
{
    juce::Array<juce::File> inputs = options.inputs;

    if (options.rendersAudio() && inputs.isEmpty())
        inputs.add (juce::File());

    if (! options.rendersAudio())
        inputs.clear();

    return inputs;
}

void refuseUnsafeOutputs (const RenderOptions& options)
{
    if (options.outputIsFolder && ! FileName::isDirectory (options.output))
        throw RenderError ("output folder '" + options.output.getFullPathName().toStdString() + "' does not exist");

    // Before any output, temporary or not, is made.
    InputOutputClash::refuse (options);

    if (options.plot != juce::File() && options.plot.getFileExtension().isNotEmpty() && ! options.plot.hasFileExtension ("png"))
        throw RenderError ("--plot writes PNG pictures: name the file .png, got '" + options.plot.getFileName().toStdString() + "'");
}

// A single input is checked before anything else, as it is all the run has to do; so is
// its output, after the state to load: a folder that cannot be written to ends the run
// before the plug-in loads.
void openSingleRender (RenderJobState& job)
{
    const auto& options = job.options;

    if (job.inputs.size() == 1)
        job.singleInput = job.inputs[0] == juce::File() ? InputAudio::makeDemo (options.demoSeconds) : InputAudio::openFile (job.inputs[0], options.inputName (0));

    job.stateToLoad = options.stateToLoad != juce::File() ? PluginState::readFile (options.stateToLoad) : juce::MemoryBlock();
    job.outputSettings = options.outputSettings();

    if (job.singleInput != nullptr)
        job.singleOutput = makeWriter (options, 0, job.outputSettings, *job.singleInput);
}

// Every output is written under a temporary name first and moved into place at the end.
void makePendingExtras (RenderJobState& job)
{
    if (job.singleInput != nullptr && job.options.plot != juce::File())
        job.plot.emplace (job.options.plot, *job.singleInput);

    if (job.options.stateToSave != juce::File())
        job.savedState.emplace (job.options.stateToSave, "state file");
}

// The state, then the preset, then the settings. Only the first instance prints its
// warnings and --list, which the others would repeat.
void applySettings (RenderJobState& job, HostedPlugin& plugin, bool first)
{
    const auto& options = job.options;

    if (! job.stateToLoad.isEmpty())
        PluginState::set (plugin.getInstance(), job.stateToLoad);

    PluginParameters parameters (plugin.getInstance(), PluginState::parameterIds (PluginState::get (plugin.getInstance())));

    if (job.preset)
        for (size_t v = 0; v < job.preset->values.size(); ++v)
            parameters.set (ParameterTable::all()[v].id, juce::String (job.preset->values[v], 3));

    for (const auto& setting : options.settings)
        if (const auto warning = parameters.set (setting.parameter, setting.valueText); first && ! warning.empty())
            std::cerr << "plinker-render: warning: " << warning << std::endl;

    job.outputDecibels = parameters.currentNumber (outputID);

    if (first && options.listParameters)
        job.report << parameters.describe() << std::flush;
}

// One plug-in instance per worker, all with the same state and settings.
void loadPlugins (RenderJobState& job)
{
    const auto& options = job.options;
    const auto numWorkers = std::max (1, std::min (options.jobs, job.inputs.size()));
    const auto bundle = options.plugin != juce::File() ? options.plugin : HostedPlugin::findDefaultBundle();
    const auto sampleRate = job.singleInput != nullptr ? job.singleInput->getSampleRate() : 48000.0;

    for (int i = 0; i < numWorkers; ++i)
    {
        auto plugin = std::make_unique<HostedPlugin> (bundle, sampleRate, options.blockSize);
        applySettings (job, *plugin, i == 0);
        job.plugins.push_back (std::move (plugin));
    }
}

void writeSavedState (RenderJobState& job)
{
    const auto state = PluginState::get (job.plugins.front()->getInstance());

    if (state.isEmpty())
        throw RenderError ("the plug-in gave no state to save");

    job.savedState->getStream().write (state.getData(), state.getSize());
}

// Outputs that two inputs would share fail rather than overwrite each other.
void refuseSharedOutput (const RenderOptions& options, const juce::StringArray& outputPaths, int task)
{
    if (outputPaths.indexOf (outputPaths[task]) != task)
        throw RenderError ("input '" + options.inputName (task).toStdString() + "' would be written to '" + outputPaths[task].toStdString()
                           + "', the output of an earlier input");
}

// Every input on the workers, each with its worker's plug-in; a failure is reported and
// the others go on. Returns which failed: 1 by task.
std::vector<char> renderAll (RenderJobState& job, ProgressBar& progress)
{
    const auto& options = job.options;
    juce::StringArray outputPaths;

    for (int i = 0; i < job.inputs.size(); ++i)
        outputPaths.add (options.outputFile (i).getFullPathName());

    std::vector<char> failed (static_cast<size_t> (job.inputs.size()), 0); // each written by its worker only

    WorkerPool::run (static_cast<int> (job.plugins.size()), job.inputs.size(), [&] (int worker, int task) {
        try
        {
            refuseSharedOutput (options, outputPaths, task);
            renderTask (job, *job.plugins[static_cast<size_t> (worker)], task, progress);
        }
        catch (const std::exception& error)
        {
            failed[static_cast<size_t> (task)] = 1;
            progress.printLine (std::string ("plinker-render: error: ") + error.what());
        }
    });

    return failed;
}

void writePlot (RenderJobState& job, ProgressBar& progress)
{
    auto& plot = *job.plot;
    const auto& input = *job.singleInput;
    plot.input.finish();
    plot.output.finish();
    const auto title = job.plugins.front()->getInstance().getName() + ": " + input.getDescription();
    const auto picture = PlotPicture::draw (plot.input, plot.output, title,
                                            RenderReport::describeAudio (input, input.getLength()) + "  |  " + RenderReport::describeSettings (job.options));

    if (! juce::PNGImageFormat().writeImageToStream (picture, plot.file.getStream()))
        throw RenderError ("cannot encode the plot as PNG");

    plot.file.commit();
    progress.printLine ("wrote " + plot.file.getTarget().getFullPathName().toStdString(), job.report);
}

void commitSavedState (RenderJobState& job, ProgressBar& progress)
{
    job.savedState->commit();
    progress.printLine ("wrote " + job.savedState->getTarget().getFullPathName().toStdString(), job.report);
}
} // namespace

int runRenderJob (const RenderOptions& options, std::ostream& report)
{
    RenderJobState job (options, report);
    job.preset = options.preset.isNotEmpty() ? std::optional<Preset> (PresetChoice::find (options.preset)) : std::nullopt;
    job.inputs = listInputs (options);
    refuseUnsafeOutputs (options);

    for (const auto& note : InputOutputClash::notes (options))
        std::cerr << note << std::endl;

    openSingleRender (job);
    makePendingExtras (job);
    loadPlugins (job);

    if (job.savedState)
        writeSavedState (job);

    ProgressBar progress (job.inputs.size() * progressPerFile);
    const auto failed = renderAll (job, progress);

    if (job.inputs.size() > 1)
        progress.printLine (RenderReport::describeBatch (options, failed));

    if (std::count (failed.begin(), failed.end(), 1) > 0)
        return 1;

    if (job.plot)
        writePlot (job, progress);

    if (job.savedState)
        commitSavedState (job, progress);

    return 0;
}
