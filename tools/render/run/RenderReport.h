#pragma once

#include "command/RenderOptions.h"
#include "input/InputAudio.h"

#include <string>
#include <vector>

// The text of what a render job reports: the audio and sample format of each output
// written, the settings under the plot, and the last line of a batch.
namespace RenderReport
{
// Rate, channels and length in seconds, with the rate it was resampled to unless that is 0.
juce::String describeAudio (const InputAudio& input, juce::int64 length, int resampledTo = 0);

// The output type (unless WAV) and sample format, or a lossy type's quality.
juce::String describeSampleFormat (const OutputSettings& settings);

// The state, preset and settings applied, or "default settings".
juce::String describeSettings (const RenderOptions& options);

// How many of the batch's files were rendered, and the names of those that failed
// (`failed` is 1 by task for each).
std::string describeBatch (const RenderOptions& options, const std::vector<char>& failed);

// The names with ", " between them.
std::string joined (const std::vector<std::string>& names);
} // namespace RenderReport
