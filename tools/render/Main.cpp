#include "FileName.h"
#include "PresetChoice.h"
#include "RenderError.h"
#include "RenderJob.h"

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
        const auto options = RenderOptions::parse (arguments);

        if (options.showHelp)
        {
            std::cout << RenderOptions::usage();
            return 0;
        }

        if (options.listPresets)
        {
            std::cout << PresetChoice::describeAll();
            return 0;
        }

        // Plug-in hosting needs JUCE's message manager, on this thread.
        const juce::ScopedJuceInitialiser_GUI juce;
        return runRenderJob (options, std::cout);
    }
    catch (const RenderError& error)
    {
        std::cerr << "plinker-render: error: " << FileName::shown (error.what()) << std::endl;
        return 1;
    }
}
