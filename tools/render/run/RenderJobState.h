#pragma once

#include "command/RenderOptions.h"
#include "files/PendingFile.h"
#include "input/InputAudio.h"
#include "output/AudioFileWriter.h"
#include "output/SignalSummary.h"
#include "plugin/HostedPlugin.h"
#include "presets/Preset.h"

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// The plot of a single input: its picture file, and the signal before and after the plug-in.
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

// What the steps of runRenderJob share, filled in the order they run. The members are
// declared in that order too, so that a failure takes them down in reverse.
struct RenderJobState
{
    RenderJobState (const RenderOptions& jobOptions, std::ostream& jobReport)
        : options (jobOptions), report (jobReport)
    {
    }

    const RenderOptions& options;
    std::ostream& report;
    std::optional<Preset> preset;
    juce::Array<juce::File> inputs;                // files, or the demo (an empty file)
    std::unique_ptr<InputAudio> singleInput;       // the only input, opened before anything else
    juce::MemoryBlock stateToLoad;                 // empty: none
    OutputSettings outputSettings;                 // every output's
    std::unique_ptr<AudioFileWriter> singleOutput; // the single input's, until its task takes it
    std::optional<Plot> plot;                      // a single input's only
    std::optional<PendingFile> savedState;
    std::vector<std::unique_ptr<HostedPlugin>> plugins; // one per worker
    double outputDecibels = 0.0;                        // the Output setting, for the advice on clipping
};
