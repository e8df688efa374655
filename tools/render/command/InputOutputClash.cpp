#include "command/InputOutputClash.h"

#include "RenderError.h"
#include "files/FileName.h"

#include <sys/stat.h>

namespace
{
struct Named
{
    juce::File file;
    const char* what;
    bool isState;
    juce::File renderedFrom = {}; // an audio output's input
};

std::vector<Named> inputsOf (const RenderOptions& options)
{
    std::vector<Named> inputs;

    for (const auto& input : options.inputs)
        inputs.push_back ({ input, "input", false });

    if (options.stateToLoad != juce::File())
        inputs.push_back ({ options.stateToLoad, "state file", true });

    return inputs;
}

std::vector<Named> outputsOf (const RenderOptions& options)
{
    std::vector<Named> outputs;

    if (options.rendersAudio())
        for (int i = 0; i < std::max (1, options.inputs.size()); ++i)
            outputs.push_back ({ options.outputFile (i), "output file", false, options.inputs[i] });

    if (options.plot != juce::File())
        outputs.push_back ({ options.plot, "plot", false });

    if (options.stateToSave != juce::File())
        outputs.push_back ({ options.stateToSave, "state file", true });

    return outputs;
}

bool statusOf (const juce::File& file, struct stat& status)
{
    return ::stat (FileName::native (file).c_str(), &status) == 0;
}
} // namespace

void InputOutputClash::refuse (const RenderOptions& options)
{
    const auto inputs = inputsOf (options);

    for (const auto& output : outputsOf (options))
    {
        struct stat written;

        if (! statusOf (output.file, written) || ! S_ISREG (written.st_mode))
            continue;

        for (const auto& input : inputs)
        {
            struct stat read;

            if (! statusOf (input.file, read) || read.st_dev != written.st_dev || read.st_ino != written.st_ino || (input.isState && output.isState))
                continue;

            // In a batch the clash is with another input than the one rendered.
            const auto source = output.renderedFrom != juce::File() && output.renderedFrom != input.file
                ? " (rendered from '" + FileName::shown (output.renderedFrom) + "')"
                : std::string();

            throw RenderError ("refusing to write the " + std::string (output.what) + " '" + FileName::shown (output.file) + "'" + source
                               + " over the " + input.what + " '" + FileName::shown (input.file) + "' (the same file); nothing was written");
        }
    }
}

std::vector<std::string> InputOutputClash::notes (const RenderOptions& options)
{
    std::vector<std::string> notes;

    for (const auto& input : options.inputs)
    {
        const auto stem = input.getFileNameWithoutExtension();

        if (stem.endsWith ("-plinker") || stem == "plinker-demo")
            notes.push_back ("plinker-render: note: input '" + FileName::shown (input)
                             + "' is named like an output of plinker-render; it is rendered all the same");
    }

    return notes;
}
