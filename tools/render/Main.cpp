#include "RenderError.h"
#include "command/InputOutputClash.h"
#include "files/FileName.h"
#include "files/StandardStreams.h"
#include "plugin/PresetChoice.h"
#include "run/RenderJob.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    // Arguments are whatever bytes the shell passed, file names in old encodings included.
    for (int i = 1; i < argc; ++i)
        arguments.add (FileName::fromNative (argv[i]));

    try
    {
        auto options = RenderOptions::parse (arguments);

        if (options.showHelp)
        {
            std::cout << RenderOptions::usage();
            return 0;
        }

        if (options.showVersion)
        {
            std::cout << "plinker-render " PLINKER_VERSION "\n";
            return 0;
        }

        if (options.listPresets)
        {
            std::cout << PresetChoice::describeAll();
            return 0;
        }

        // Standard input or output that is a regular file is compared with the named files
        // before standard input is copied.
        InputOutputClash::refuse (options);

        // `-` becomes a file the job reads like any other; `-o -` is rendered into one that
        // is sent on when complete. With the audio on standard output, the report goes to stderr.
        StandardStreams streams;

        if (options.readsStandardInput)
            options.inputs = { streams.copyStandardInput() };

        if (options.writesStandardOutput)
            StandardStreams::refuseTerminalOutput();

        const auto audioOnStandardOutput = options.writesStandardOutput || (! options.outputIsFolder && StandardStreams::isStandardOutput (options.output));
        auto& report = audioOnStandardOutput ? std::cerr : std::cout;

        // Plug-in hosting needs JUCE's message manager, on this thread.
        const juce::ScopedJuceInitialiser_GUI juce;
        return runRenderJob (options, report);
    }
    catch (const RenderError& error)
    {
        std::cerr << "plinker-render: error: " << FileName::shown (error.what()) << std::endl;
        return 1;
    }
}
