#pragma once

#include "input/DemoSignal.h"
#include "output/AudioFileWriter.h"

#include <juce_core/juce_core.h>

// What the command line asked for.
struct RenderOptions
{
    struct Setting
    {
        juce::String parameter;
        juce::String valueText;
    };

    juce::Array<juce::File> inputs; // none: render the built-in demo
    juce::File output;              // none: derived from each input
    bool outputIsFolder = false;    // -o DIR/: outputs go there, named after their inputs
    juce::String formatExtension;   // --format: the type of every output ("" for WAV, or -o's extension)
    juce::File plugin;              // none: HostedPlugin::findDefaultBundle()
    juce::File plot;
    juce::File stateToLoad;
    juce::File stateToSave;
    juce::String preset; // applied after the state and before the settings
    juce::Array<Setting> settings;
    int bitsPerSample = 0; // 16, 24, or 32 for floating point; 0: the output type's default
    double quality = 7.0;  // lossy output types, 0 to 10
    int sampleRate = 0;    // --rate: every output's; 0: its input's, or the nearest its type holds
    bool dither = false;
    int blockSize = 512;
    int jobs = 1; // files rendered side by side; parse() makes the number of cores the default
    double demoSeconds = DemoSignal::defaultSeconds;
    bool listParameters = false;
    bool listPresets = false;
    bool showHelp = false;
    bool showVersion = false;
    bool readsStandardInput = false;   // INPUT `-`: the caller puts a copy of standard input in inputs
    bool writesStandardOutput = false; // -o -: the render goes to standard output, not to `output`

    bool rendersAudio() const;

    // The output of the input with that index (0 for the demo).
    juce::File outputFile (int inputIndex = 0) const;
    OutputSettings outputSettings() const;

    // How messages name an input and its output: "standard input" and "standard output" for `-`.
    juce::String inputName (int inputIndex) const;
    juce::String outputName (int inputIndex) const;

    // Throws RenderError naming the offending argument.
    static RenderOptions parse (const juce::StringArray& arguments);
    static juce::String usage();
};
