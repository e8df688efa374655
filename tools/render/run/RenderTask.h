#pragma once

#include "run/ProgressBar.h"
#include "run/RenderJobState.h"

#include <memory>

// What one input adds to the progress bar once rendered.
constexpr juce::int64 progressPerFile = 1000;

// The output of input `task`, written at its rate: --rate, else the input's where the
// output type holds it, else the nearest it does. Throws RenderError when it cannot be made.
std::unique_ptr<AudioFileWriter> makeWriter (const RenderOptions& options, int task, const OutputSettings& settings, const InputAudio& input);

// Renders input `task` through `plugin` into its output (the job's single input and
// output, where it has them), moves the output into place when complete, and reports it:
// its line on job.report, notes and warnings on stderr. Throws what made it fail.
void renderTask (RenderJobState& job, HostedPlugin& plugin, int task, ProgressBar& progress);
