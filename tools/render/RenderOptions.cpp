/*
 * Parses the command line into RenderOptions in one pass, checking each option's value as it is
 * taken and throwing RenderError at the first bad argument. Options with a value take the next
 * argument, and anything else not starting with "-" (including a lone "-") becomes the single
 * input. The same type also decides whether audio is rendered, derives the default output name and
 * holds the help text.
 */
#include "RenderOptions.h"

#include "RenderError.h"

namespace
{
// Upper limit for --block, also quoted in its error message.
constexpr int maxBlockSize = 65536;
constexpr double maxDemoSeconds = 600.0; // the demo is made in memory

// Relative paths are taken from the working directory, while absolute ones stay as typed.
juce::File fileArgument (const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

// Whole decimal digits only: "512" but not "512k", "-1" or "".
bool isWholeNumber (const juce::String& text)
{
    // Allowing at most 8 digits (up to 99999999) keeps getIntValue inside int range before the
    // range check.
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() < 9;
}
} // namespace

bool RenderOptions::rendersAudio() const
{
    // Listing or saving parameters alone renders nothing unless a render was asked for too.
    const bool onlyParameterWork = listParameters || stateToSave != juce::File();
    // --list alone gives false, --list with an input gives true, and no options at all give true,
    // which renders the demo.
    return ! onlyParameterWork || input != juce::File() || output != juce::File() || plot != juce::File();
}

juce::File RenderOptions::outputFile() const
{
    if (output != juce::File())
        return output;

    // Without an input the demo goes to a fixed name in the working directory.
    if (input == juce::File())
        return juce::File::getCurrentWorkingDirectory().getChildFile ("plinker-demo.wav");

    // The default output sits next to the input, with a suffix added to its stem, and is always
    // .wav.
    return input.getSiblingFile (input.getFileNameWithoutExtension() + "-plinker.wav");
}

RenderOptions RenderOptions::parse (const juce::StringArray& arguments)
{
    RenderOptions options;
    bool demoLengthGiven = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Taking a value moves i past it, so the loop never reads a value as an option; an option
        // given last throws.
        const auto value = [&]() -> juce::String {
            if (i + 1 >= arguments.size())
                throw RenderError ("option " + argument.toStdString() + " needs a value");

            return arguments[++i];
        };

        if (argument == "-h" || argument == "--help")
            options.showHelp = true;
        else if (argument == "-o" || argument == "--output")
            options.output = fileArgument (value());
        else if (argument == "--plugin")
            options.plugin = fileArgument (value());
        else if (argument == "--plot")
            options.plot = fileArgument (value());
        else if (argument == "--state")
            options.stateToLoad = fileArgument (value());
        else if (argument == "--save-state")
            options.stateToSave = fileArgument (value());
        else if (argument == "--list")
            options.listParameters = true;
        else if (argument == "--preset")
            options.preset = value();
        else if (argument == "--list-presets")
            options.listPresets = true;
        else if (argument == "--set")
        {
            const auto setting = value();

            // The text is split at the first '=', and the name must not be empty once trimmed:
            // "filter=2.5k" gives filter and 2.5k, "a=b=c" gives a and b=c, and "=5" is refused.
            if (! setting.containsChar ('=') || setting.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                throw RenderError ("--set needs NAME=VALUE, got '" + setting.toStdString() + "'");

            options.settings.add ({ setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                                    setting.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (argument == "--bits")
        {
            const auto bits = value();

            // Exact text comparison, so "024" or "24.0" is refused.
            if (bits != "16" && bits != "24" && bits != "32")
                throw RenderError ("--bits must be 16, 24 or 32, got '" + bits.toStdString() + "'");

            options.bitsPerSample = bits.getIntValue();
        }
        else if (argument == "--block")
        {
            const auto block = value();

            // isWholeNumber runs first so that text such as "512k" never reaches getIntValue,
            // which could read it as 512.
            if (! isWholeNumber (block) || block.getIntValue() < 1 || block.getIntValue() > maxBlockSize)
                throw RenderError ("--block must be a whole number from 1 to " + std::to_string (maxBlockSize)
                                   + ", got '" + block.toStdString() + "'");

            options.blockSize = block.getIntValue();
        }
        else if (argument == "--seconds")
        {
            const auto seconds = value();
            const auto number = seconds.getDoubleValue();

            // Only digits and dots pass, which rules out signs and exponents; "0" and "600.5" are
            // refused, and "600" is accepted.
            if (! seconds.containsOnly ("0123456789.") || ! (number > 0.0 && number <= maxDemoSeconds))
                throw RenderError ("--seconds must be a number above 0 and at most 600, got '" + seconds.toStdString() + "'");

            options.demoSeconds = number;
            demoLengthGiven = true;
        }
        else if (argument.startsWith ("-") && argument != "-")
            throw RenderError ("unknown option " + argument.toStdString() + " (try --help)");
        else if (options.input != juce::File())
            throw RenderError ("only one input file can be given, got '" + argument.toStdString() + "' as well");
        else
            options.input = fileArgument (argument);
    }

    // Checked after the loop so that the order of --seconds and the input on the line does not
    // matter.
    if (demoLengthGiven && options.input != juce::File())
        throw RenderError ("--seconds sets the demo's length and cannot be used with an input file");

    return options;
}

juce::String RenderOptions::usage()
{
    return R"(Usage: plinker-render [options] [INPUT]

Runs the Plinker Lofi Toy Effect VST3 plug-in over a WAV or AIFF file (mono or
stereo, 8 kHz to 384 kHz) and writes the result as a WAV file. Without INPUT it
renders a built-in demo (drums, bass and chords, 48 kHz stereo).

Options:
  -o, --output FILE     WAV file to write (default: INPUT-plinker.wav, or
                        plinker-demo.wav for the demo)
  --set NAME=VALUE      set a parameter by name or ID with the text the plug-in
                        shows, e.g. --set filter=2.5k --set toy=60 (repeatable)
  --state FILE          load a saved plug-in state before applying --set
  --preset NAME         apply a factory or user preset (any case) after --state
                        and before --set
  --list-presets        print the presets: name, factory or user, description
  --save-state FILE     save the plug-in state after --state and --set
  --list                print the parameters: range, default and current value
  --bits 16|24|32       output sample format: 16 or 24-bit integer (rounded,
                        no dither) or 32-bit float (default)
  --block N             samples per processing block, 1 to 65536 (default 512)
  --plot FILE.png       draw waveforms and spectra of input and output
  --seconds N           length of the demo in seconds (default 8)
  --plugin PATH         VST3 bundle to load (default: the one this program was
                        built with, else ~/.vst3/Plinker Lofi Toy Effect.vst3)
  -h, --help            show this text

With only --list or --save-state nothing is rendered unless INPUT, --output or
--plot is given as well.
)";
}
