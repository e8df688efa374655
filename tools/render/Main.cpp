#include "RenderError.h"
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

        // `-` and `-o -` become files the job reads and writes like any other; with the
        // audio on standard output, the report goes to stderr.
        StandardStreams streams;

        if (options.readsStandardInput)
            options.inputs = { streams.copyStandardInput() };

        if (options.writesStandardOutput)
            options.output = streams.standardOutputFile (options.outputSettings().format->extension());

        auto& report = options.writesStandardOutput ? std::cerr : std::cout;

        // Plug-in hosting needs JUCE's message manager, on this thread.
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto status = runRenderJob (options, report);

        if (status == 0 && options.writesStandardOutput)
            streams.sendToStandardOutput();

        return status;
    }
    catch (const RenderError& error)
    {
        std::cerr << "plinker-render: error: " << FileName::shown (error.what()) << std::endl;
        return 1;
    }
}
