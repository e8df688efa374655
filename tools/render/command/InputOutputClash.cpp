/*
 * Before anything is written, checks that no file the options would write is a file they read, and
 * that no two outputs land on the same file, throwing one RenderError that names both. Existing
 * files and the standard streams are compared by device and inode, the streams through their
 * descriptors. An output that does not exist yet is compared by the identity of its folder, with
 * links followed, plus its name there. notes separately lists inputs whose names look like this
 * tool's own outputs.
 */
#include "command/InputOutputClash.h"

#include "RenderError.h"
#include "files/FileName.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Named
{
    juce::File file;
    // Label used in messages, such as "input" or "plot".
    const char* what;
    // Marks state files, which may be both read and saved at the same path.
    bool isState;
    juce::File renderedFrom = {}; // an audio output's input
    int standardStream = -1;      // standard input or output, whatever it is, instead of a name
};

std::vector<Named> inputsOf (const RenderOptions& options)
{
    std::vector<Named> inputs;

    if (options.readsStandardInput)
        inputs.push_back ({ {}, "input", false, {}, STDIN_FILENO });
    else
        for (const auto& input : options.inputs)
            inputs.push_back ({ input, "input", false });

    if (options.stateToLoad != juce::File())
        inputs.push_back ({ options.stateToLoad, "state file", true });

    return inputs;
}

std::vector<Named> outputsOf (const RenderOptions& options)
{
    std::vector<Named> outputs;

    if (options.writesStandardOutput)
        outputs.push_back ({ {}, "output file", false, {}, STDOUT_FILENO });
    else if (options.rendersAudio())
        for (int i = 0; i < std::max (1, options.inputs.size()); ++i)
            outputs.push_back ({ options.outputFile (i), "output file", false, options.readsStandardInput ? juce::File() : options.inputs[i] });

    if (options.plot != juce::File())
        outputs.push_back ({ options.plot, "plot", false });

    if (options.stateToSave != juce::File())
        outputs.push_back ({ options.stateToSave, "state file", true });

    return outputs;
}

bool statusOf (const Named& named, struct stat& status)
{
    return named.standardStream >= 0 ? ::fstat (named.standardStream, &status) == 0 : ::stat (FileName::native (named.file).c_str(), &status) == 0;
}

std::string describe (const Named& named)
{
    if (named.standardStream >= 0)
        return named.standardStream == STDIN_FILENO ? "standard input" : "standard output";

    return "the " + std::string (named.what) + " '" + FileName::shown (named.file) + "'";
}

// Where an output lands: the file it replaces or writes through, else the folder it is made
// in (links followed, as the system will) and its name there.
struct Landing
{
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    bool known = false;
};

Landing landingOf (const Named& output)
{
    Landing landing;
    struct stat status;

    if (statusOf (output, status))
    {
        // Devices such as /dev/null take any number of outputs.
        if (! S_ISCHR (status.st_mode))
            landing = { status.st_dev, status.st_ino, {}, true };

        return landing;
    }

    const auto path = FileName::followLinks (FileName::native (output.file));
    const auto slash = path.rfind ('/');
    // "/out/a.wav" gives folder "/out" and name "a.wav", and "/a.wav" gives "/"; without a slash
    // the folder is "/" and, since npos + 1 wraps to 0, the name is the whole path.
    const auto folder = slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);

    if (::stat (folder.c_str(), &status) == 0)
        landing = { status.st_dev, status.st_ino, path.substr (slash + 1), true };

    // An existing file's landing has an empty name and a missing one's has a name, so the two
    // never match.
    return landing;
}

void refuseOutputsOverEachOther (const std::vector<Named>& outputs)
{
    std::vector<Landing> landings;

    for (const auto& output : outputs)
        landings.push_back (landingOf (output));

    for (size_t later = 1; later < outputs.size(); ++later)
        for (size_t earlier = 0; earlier < later; ++earlier)
        {
            const auto& a = landings[earlier];
            const auto& b = landings[later];

            // Two inputs' renders that meet are reported by the render of the second.
            const auto bothRenders = outputs[earlier].renderedFrom != juce::File() && outputs[later].renderedFrom != juce::File();

            if (a.known && b.known && ! bothRenders && a.device == b.device && a.inode == b.inode && a.name == b.name)
                throw RenderError ("refusing to write " + describe (outputs[later]) + " over " + describe (outputs[earlier])
                                   + " (the same file); nothing was written");
        }
}
} // namespace

void InputOutputClash::refuse (const RenderOptions& options)
{
    const auto inputs = inputsOf (options);
    const auto outputs = outputsOf (options);

    for (const auto& output : outputs)
    {
        struct stat written;

        // Only an output that already exists as a regular file can be one of the inputs.
        if (! statusOf (output, written) || ! S_ISREG (written.st_mode))
            continue;

        for (const auto& input : inputs)
        {
            struct stat read;

            // Loading and saving state at the same path is allowed.
            if (! statusOf (input, read) || read.st_dev != written.st_dev || read.st_ino != written.st_ino || (input.isState && output.isState))
                continue;

            // In a batch the clash is with another input than the one rendered.
            const auto source = output.renderedFrom != juce::File() && output.renderedFrom != input.file
                ? " (rendered from '" + FileName::shown (output.renderedFrom) + "')"
                : std::string();

            throw RenderError ("refusing to write " + describe (output) + source + " over " + describe (input) + " (the same file); nothing was written");
        }
    }

    refuseOutputsOverEachOther (outputs);
}

std::vector<std::string> InputOutputClash::notes (const RenderOptions& options)
{
    std::vector<std::string> notes;

    // With standard input there are no input names to check.
    if (options.readsStandardInput)
        return notes;

    for (const auto& input : options.inputs)
    {
        const auto stem = input.getFileNameWithoutExtension();

        // Such inputs are still rendered; the note only warns that one may be an earlier output.
        if (stem.endsWith ("-plinker") || stem == "plinker-demo")
            notes.push_back ("plinker-render: note: input '" + FileName::shown (input)
                             + "' is named like an output of plinker-render; it is rendered all the same");
    }

    return notes;
}
