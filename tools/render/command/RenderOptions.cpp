/*
 * Turns the renderer's command line into a RenderOptions and derives from it each output's type
 * and file name. parse() reads the arguments in one pass, filling fields as each option comes, and
 * only then runs the checks that need several fields at once: the standard streams, --seconds
 * against inputs, several inputs against -o, the output type, and --quality. outputSettings()
 * picks the type in one fixed order, and checkOutputType(), outputFile() and outputName() all go
 * through it, so the checks and the names derived later agree. Every path argument passes through
 * FileName::argument, so it is made absolute as the system would open it.
 */
#include "command/RenderOptions.h"

#include "RenderError.h"
#include "files/FileName.h"

namespace
{
constexpr int maxBlockSize = 65536;
constexpr int maxJobs = 256;
constexpr double maxDemoSeconds = 600.0; // the demo is made in memory
// Inclusive bounds for --rate.
constexpr int lowestRate = 8000, highestRate = 384000;

// Makes a path argument absolute and resolves it as the system would; a relative name is taken
// from the working folder at parse time.
juce::File fileArgument (const juce::String& text)
{
    return FileName::argument (text);
}

// Whole decimal digits only: "512" but not "512k", "-1" or "".
bool isWholeNumber (const juce::String& text)
{
    // The limit of eight digits keeps getIntValue() within int: the largest accepted text,
    // 99999999, is far below 2^31, so the range checks that follow compare real values.
    return text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() < 9;
}

// "16 24 32" as "16, 24 or 32".
std::string listed (const char* depths)
{
    // The tokens are split on spaces. For "16 24 32", last is "32" and the rest join as "16, 24",
    // giving "16, 24 or 32"; "16 24" gives "16 or 24"; a single token "24" leaves words empty and
    // gives "24" alone.
    auto words = juce::StringArray::fromTokens (depths, " ", "");
    const auto last = words[words.size() - 1];
    words.remove (words.size() - 1);
    return (words.isEmpty() ? last : words.joinIntoString (", ") + " or " + last).toStdString();
}

const OutputFormat& wav()
{
    // The fallback type when neither -o's extension nor --format names one; the dereference relies
    // on "wav" being a known extension.
    return *OutputFormat::forExtension ("wav");
}

// `-` stands for one stream, and a render read from one has no name to derive an output's from.
void checkStandardStreams (const RenderOptions& options)
{
    // A second input beside `-` would be a second render, and standard input can feed only one.
    if (options.readsStandardInput && options.inputs.size() > 1)
        throw RenderError ("standard input (-) must be the only input");

    // `-o -` passes this check because fileArgument("-") is a non-empty path. Only a missing -o or
    // a folder fails it, since neither gives a name to write under.
    if (options.readsStandardInput && (options.output == juce::File() || options.outputIsFolder))
        throw RenderError ("reading standard input (-) needs the output named: -o FILE, or -o - for standard output");

    // Several renders cannot share the one standard output stream.
    if (options.writesStandardOutput && options.inputs.size() > 1)
        throw RenderError ("standard output (-o -) takes a single render: give one input");
}

void checkOutputType (RenderOptions& options)
{
    // An empty formatExtension means no --format was given.
    if (options.formatExtension.isNotEmpty() && OutputFormat::forExtension (options.formatExtension) == nullptr)
        throw RenderError ("--format must be one of " + OutputFormat::knownExtensions().toStdString() + ", got '"
                           + options.formatExtension.toStdString() + "'");

    // Only a file output that has an extension names its own type; a folder, a bare name or no -o
    // leaves the choice to --format. outputSettings() applies the same test, so the two must
    // change together.
    if (options.output != juce::File() && ! options.outputIsFolder && options.output.getFileExtension().isNotEmpty())
    {
        const auto* named = OutputFormat::forFile (options.output);

        if (named == nullptr)
            throw RenderError ("cannot tell the output type of '" + options.output.getFileName().toStdString() + "': plinker-render writes "
                               + OutputFormat::knownExtensions().toStdString());

        // Types are compared as OutputFormat entries, so `-o take.flac --format wav` throws, while
        // a --format naming the same entry as the extension passes.
        if (options.formatExtension.isNotEmpty() && OutputFormat::forExtension (options.formatExtension) != named)
            throw RenderError ("--format " + options.formatExtension.toStdString() + " does not match the output '"
                               + options.output.getFileName().toStdString() + "'");
    }

    // By this point the type is either known or left to fall back to WAV, so settings.format is
    // never null.
    const auto settings = options.outputSettings();
    const auto& type = *settings.format;

    // Lossy types are tested first so that --bits with them gets this message rather than the list
    // of depths.
    if (options.bitsPerSample != 0 && type.isLossy())
        throw RenderError ("--bits does not apply to " + std::string (type.name) + " output");

    if (options.bitsPerSample != 0 && ! type.takesBits (options.bitsPerSample))
        throw RenderError ("--bits " + std::to_string (options.bitsPerSample) + ": " + type.name + " output takes "
                           + listed (type.bitDepths) + "-bit samples");

    // A sampleRate of 0 means no --rate was given, so the output follows its input.
    if (options.sampleRate != 0 && ! type.holdsRate (options.sampleRate))
        throw RenderError ("--rate " + std::to_string (options.sampleRate) + ": " + type.name + " output takes "
                           + type.describeRates().toStdString());

    // settings.bitsPerSample already holds the type's default when --bits is absent, so --dither
    // without --bits is accepted only if that default is 16 or 24.
    if (options.dither && (type.isLossy() || settings.bitsPerSample == 32))
        throw RenderError ("--dither is for 16 and 24-bit integer output (--bits 16 or 24, or FLAC)");
}
} // namespace

// Examples: `--list` alone gives false; `--list take.wav` gives true; no arguments at all gives
// true, which renders the demo.
bool RenderOptions::rendersAudio() const
{
    // Listing or saving parameters alone renders nothing unless a render was asked for too.
    const bool onlyParameterWork = listParameters || stateToSave != juce::File();
    return ! onlyParameterWork || ! inputs.isEmpty() || output != juce::File() || plot != juce::File();
}

// The type comes from -o's extension if it is a named file, else from --format, else WAV; this
// precedence matches checkOutputType().
OutputSettings RenderOptions::outputSettings() const
{
    OutputSettings result;

    if (output != juce::File() && ! outputIsFolder && output.getFileExtension().isNotEmpty())
        result.format = OutputFormat::forFile (output);
    else if (formatExtension.isNotEmpty())
        result.format = OutputFormat::forExtension (formatExtension);

    if (result.format == nullptr)
        result.format = &wav();

    // A bitsPerSample of 0 means --bits was not given, so the type's own default is used.
    result.bitsPerSample = bitsPerSample != 0 ? bitsPerSample : result.format->defaultBits;
    result.quality = quality;
    result.dither = dither;
    return result;
}

// A named file output is returned for every index. This includes `-o -`, whose resolved "-" path
// outputName() replaces with "standard output".
juce::File RenderOptions::outputFile (int inputIndex) const
{
    if (output != juce::File() && ! outputIsFolder)
        return output;

    // Even with -o DIR/, the derived name takes its extension from --format or WAV.
    const auto extension = "." + outputSettings().format->extension();

    // Joined as text: juce::File would strike out a `..` that the system did not resolve.
    const auto inFolder = [] (const juce::File& folder, const juce::String& name) {
        const auto path = folder.getFullPathName();
        return juce::File::createFileWithoutCheckingPath ((path == "/" ? juce::String() : path) + "/" + name);
    };

    // The demo's output goes to the working folder, or to the -o folder if one was given.
    if (inputs.isEmpty())
        return inFolder (outputIsFolder ? output : FileName::currentFolder(), "plinker-demo" + extension);

    // inputIndex must be a valid index here. Example: /music/take.wav with --format flac gives
    // /music/take-plinker.flac, or out/take-plinker.flac with -o out/.
    const auto& input = inputs.getReference (inputIndex);
    return inFolder (outputIsFolder ? output : input.getParentDirectory(), input.getFileNameWithoutExtension() + "-plinker" + extension);
}

juce::String RenderOptions::inputName (int inputIndex) const
{
    return readsStandardInput ? juce::String ("standard input") : inputs[inputIndex].getFullPathName();
}

juce::String RenderOptions::outputName (int inputIndex) const
{
    return writesStandardOutput ? juce::String ("standard output") : outputFile (inputIndex).getFullPathName();
}

RenderOptions RenderOptions::parse (const juce::StringArray& arguments)
{
    RenderOptions options;
    // By default, one job per core, clamped to 1–256 so that a machine reporting 0 still gets one.
    options.jobs = juce::jlimit (1, maxJobs, juce::SystemStats::getNumCpus());
    // These flags record what was given explicitly, for the checks after the loop; quality and
    // demoSeconds have defaults, so their values alone cannot tell.
    bool demoLengthGiven = false, qualityGiven = false, outputGiven = false, optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // After `--` every argument is an input, `-take.wav` too.
        if (argument == "--" && ! optionsEnded)
        {
            optionsEnded = true;
            continue;
        }

        // This takes the next argument as the option's value and advances i, so the loop does not
        // also read it as an option or an input. A value may begin with `-`, which is how `-o -`
        // works.
        const auto value = [&]() -> juce::String {
            if (i + 1 >= arguments.size())
                throw RenderError ("option " + argument.toStdString() + " needs a value");

            return arguments[++i];
        };

        // A bare `-` is standard input, not an option, as is anything without a leading dash.
        if (optionsEnded || argument == "-" || ! argument.startsWith ("-"))
        {
            if (argument == "-" && options.readsStandardInput)
                throw RenderError ("standard input (-) can be read only once");

            // `-` is also added to inputs like a name, so the input count and order still hold;
            // readsStandardInput marks which entry stands for the stream.
            options.readsStandardInput = options.readsStandardInput || argument == "-";
            options.inputs.add (fileArgument (argument));
        }
        else if (argument == "-h" || argument == "--help")
            options.showHelp = true;
        else if (argument == "--version")
            options.showVersion = true;
        else if (argument == "-o" || argument == "--output")
        {
            if (outputGiven)
                throw RenderError ("-o is given more than once: a run has one output, or one folder for several (-o DIR/)");

            outputGiven = true;
            const auto path = value();
            options.output = fileArgument (path);
            // A trailing slash alone makes -o a folder; a folder named without one is promoted
            // later only when there are several inputs.
            options.outputIsFolder = path.endsWith ("/");
            // output is still set from "-", so checkStandardStreams sees it as given.
            options.writesStandardOutput = path == "-";
        }
        else if (argument == "--format")
            options.formatExtension = value().trimCharactersAtStart (".").toLowerCase();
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
        else if (argument == "--dither")
            options.dither = true;
        else if (argument == "--preset")
            options.preset = value();
        else if (argument == "--list-presets")
            options.listPresets = true;
        else if (argument == "--set")
        {
            const auto setting = value();

            // The split is at the first '=', so "mix=a=b" sets "mix" to "a=b". A name is required,
            // but an empty value ("toy=") is kept.
            if (! setting.containsChar ('=') || setting.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
                throw RenderError ("--set needs NAME=VALUE, got '" + setting.toStdString() + "'");

            options.settings.add ({ setting.upToFirstOccurrenceOf ("=", false, false).trim(),
                                    setting.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (argument == "--bits")
        {
            const auto bits = value();

            // Only the exact strings are accepted, so "024" or "24.0" are rejected.
            if (bits != "16" && bits != "24" && bits != "32")
                throw RenderError ("--bits must be 16, 24 or 32, got '" + bits.toStdString() + "'");

            options.bitsPerSample = bits.getIntValue();
        }
        else if (argument == "--quality")
        {
            const auto quality = value();
            const auto number = quality.getDoubleValue();

            // Only digits and dots are allowed, so "-1", "+5" and "1e1" are rejected before the
            // range test.
            if (quality.isEmpty() || ! quality.containsOnly ("0123456789.") || ! (number >= 0.0 && number <= 10.0))
                throw RenderError ("--quality must be a number from 0 to 10, got '" + quality.toStdString() + "'");

            options.quality = number;
            qualityGiven = true;
        }
        else if (argument == "--rate")
        {
            const auto rate = value();

            // isWholeNumber runs first, so "48k" cannot pass as 48 through getIntValue().
            if (! isWholeNumber (rate) || rate.getIntValue() < lowestRate || rate.getIntValue() > highestRate)
                throw RenderError ("--rate must be a whole number of Hz from " + std::to_string (lowestRate) + " to "
                                   + std::to_string (highestRate) + ", got '" + rate.toStdString() + "'");

            options.sampleRate = rate.getIntValue();
        }
        else if (argument == "--block")
        {
            const auto block = value();

            if (! isWholeNumber (block) || block.getIntValue() < 1 || block.getIntValue() > maxBlockSize)
                throw RenderError ("--block must be a whole number from 1 to " + std::to_string (maxBlockSize)
                                   + ", got '" + block.toStdString() + "'");

            options.blockSize = block.getIntValue();
        }
        else if (argument == "-j" || argument == "--jobs")
        {
            const auto jobs = value();

            if (! isWholeNumber (jobs) || jobs.getIntValue() < 1 || jobs.getIntValue() > maxJobs)
                throw RenderError ("-j must be a whole number from 1 to " + std::to_string (maxJobs) + ", got '" + jobs.toStdString() + "'");

            options.jobs = jobs.getIntValue();
        }
        else if (argument == "--seconds")
        {
            const auto seconds = value();
            const auto number = seconds.getDoubleValue();

            // The bound is above 0, so "0" and "0.0" are rejected.
            if (! seconds.containsOnly ("0123456789.") || ! (number > 0.0 && number <= maxDemoSeconds))
                throw RenderError ("--seconds must be a number above 0 and at most 600, got '" + seconds.toStdString() + "'");

            options.demoSeconds = number;
            demoLengthGiven = true;
        }
        else
            throw RenderError ("unknown option " + argument.toStdString() + " (try --help)");
    }

    // This runs before the several-inputs block, so `-o -` with two inputs gets the
    // standard-output message rather than the folder one.
    checkStandardStreams (options);

    // Any input, including `-`, means there is no demo for --seconds to set.
    if (demoLengthGiven && ! options.inputs.isEmpty())
        throw RenderError ("--seconds sets the demo's length and cannot be used with an input file");

    if (options.inputs.size() > 1)
    {
        if (options.output != juce::File() && ! options.outputIsFolder)
        {
            // With several inputs, an existing folder named without the slash is accepted as the
            // output folder; stat follows links, so a link to a folder counts as one.
            if (! FileName::isDirectory (options.output))
                throw RenderError ("with several inputs, -o names a folder for the outputs (end it with /), got '"
                                   + options.output.getFullPathName().toStdString() + "'");

            options.outputIsFolder = true;
        }

        if (options.plot != juce::File())
            throw RenderError ("--plot draws a single render: give one input file with it");
    }

    // This runs after the promotion to a folder, so the name of a folder such as "renders.flac" is
    // not read as an output type.
    checkOutputType (options);

    // qualityGiven is needed because quality defaults to 7 and so cannot show whether the option
    // was used.
    if (qualityGiven && ! options.outputSettings().format->isLossy())
        throw RenderError ("--quality is for lossy output (.ogg, .opus, .mp3); " + std::string (options.outputSettings().format->name)
                           + " output is lossless");

    return options;
}

juce::String RenderOptions::usage()
{
    return R"(Usage: plinker-render [options] [INPUT...]

Runs the Plinker Lofi Toy Effect VST3 plug-in over audio files (WAV, RF64, W64,
AIFF, FLAC, Ogg Vorbis, Opus, MP3, CAF and whatever else libsndfile reads; mono
or stereo, 8 kHz to 384 kHz). Each output has its input's channels, length,
loop points, cue markers, broadcast info and text tags, as far as its type holds
them, and its input's sample rate unless --rate sets another or the type cannot
hold it: Opus (8, 12, 16, 24 or 48 kHz) and MP3 (nine rates from 8 to 48 kHz)
then get the next rate up they hold, else 48 kHz, and Ogg Vorbis above 192 kHz
gets 192 kHz, with a note. Without INPUT it renders a built-in demo (drums, bass
and chords, 48 kHz stereo).

An INPUT of - reads standard input (then the only input, and -o is needed), and
-o - writes standard output, so that the renderer fits in a pipe. Standard input
is copied to a temporary file first, and the output is rendered into one and
sent on when complete, since most types need seeking. Standard input or output
redirected from or to a file is that file: it cannot be an output or an input of
the same run. -o /dev/stdout works as well.

File names are opened as the system opens them: dir/../x.wav is x.wav in the
folder above wherever dir leads, symbolic links followed. An argument after --
is an input even when it starts with -, as in: plinker-render -- -take.wav

Options:
  -o, --output FILE     file to write; its extension picks the type: .wav, .flac,
                        .aiff, .ogg, .opus or .mp3 (a name without one: WAV).
                        Default: INPUT-plinker.wav beside each input, or
                        plinker-demo.wav for the demo.
  -o, --output DIR/     folder for the outputs (needed to gather several inputs'
                        outputs elsewhere than beside them)
  -o, --output -        write the render to standard output, as the type --format
                        names (default WAV); the report then goes to stderr
  --format EXT          type of every output named after its input: wav, flac,
                        aiff, ogg, opus or mp3 (default wav)
  -j, --jobs N          files rendered side by side, one plug-in each (default:
                        the number of cores); the output does not depend on it
  --set NAME=VALUE      set a parameter by name or ID with the text the plug-in
                        shows, e.g. --set filter=2.5k --set toy=60 (repeatable)
  --state FILE          load a saved plug-in state before applying --set
  --preset NAME         apply a factory or user preset (any case) after --state
                        and before --set
  --list-presets        print the presets: name, factory or user, description
  --save-state FILE     save the plug-in state after --state and --set
  --list                print the parameters: range, default and current value
  --bits 16|24|32       sample format where the type has a choice: 16 or 24-bit
                        integer (rounded) or 32-bit float. WAV and AIFF: default
                        32-bit float; FLAC: 16 or 24, default 24.
  --dither              TPDF dither before rounding to 16 or 24-bit integers
  --quality Q           lossy types (.ogg, .opus, .mp3): 0 (smallest) to 10
                        (best), default 7: Opus at 80 kbit/s a channel, Vorbis
                        at oggenc's -q 5, MP3 at lame's -V 2
  --rate HZ             sample rate of every output, 8000 to 384000: the render
                        is resampled after the plug-in, which runs at the
                        input's rate (libsoxr, very high quality)
  --block N             samples per processing block, 1 to 65536 (default 512)
  --plot FILE.png       draw waveforms and spectra of input and output as a PNG
                        picture (one input only)
  --seconds N           length of the demo in seconds (default 8)
  --plugin PATH         VST3 bundle to load (default: the one this program was
                        built with, else the first "Plinker Lofi Toy Effect.vst3"
                        in ~/.vst3, /usr/lib/vst3 or /usr/local/lib/vst3)
  -h, --help            show this text
  --version             show the program's name and version

With only --list or --save-state nothing is rendered unless INPUT, --output or
--plot is given as well. No two outputs of a run (-o, --plot, --save-state) may
be the same file, and -o is given once. A file that fails is reported and the
others go on; several inputs end with one line on stderr, "N of M files
rendered", naming the files that failed. The exit status is 1 when any failed.
On a terminal a progress bar shows on stderr while rendering.

Examples:
  plinker-render song.wav -o song-lofi.flac --set filter=2.5k --set toy=60

  plinker-render takes/*.wav -o rendered/ --preset "Toy Piano" --bits 24

  plinker-render --set toy=60 --save-state toy.state

  sox in.mp3 -t wav - | plinker-render - -o - --format flac > out.flac
)";
}
