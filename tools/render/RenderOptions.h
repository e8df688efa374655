#pragma once

#include "DemoSignal.h"

#include <juce_core/juce_core.h>

// What the command line asked for.
struct RenderOptions
{
    struct Setting
    {
        juce::String parameter;
        juce::String valueText;
    };

    juce::File input;  // none: render the built-in demo
    juce::File output; // none: derived from the input
    juce::File plugin; // none: HostedPlugin::findDefaultBundle()
    juce::File plot;
    juce::File stateToLoad;
    juce::File stateToSave;
    juce::String preset; // applied after the state and before the settings
    juce::Array<Setting> settings;
    int bitsPerSample = 32; // 32 means floating point
    int blockSize = 512;
    double demoSeconds = DemoSignal::defaultSeconds;
    bool listParameters = false;
    bool listPresets = false;
    bool showHelp = false;

    bool rendersAudio() const;
    juce::File outputFile() const;

    // Throws RenderError naming the offending argument.
    static RenderOptions parse (const juce::StringArray& arguments);
    static juce::String usage();
};
