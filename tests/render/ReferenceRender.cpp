// Runs audio through the processor class directly, with no plug-in wrapper or host in
// between: the yardstick that renders of the VST3 bundle are compared with, and the
// timing that the renderer's speed is judged against.
//
//   plinker-reference-render [--set NAME=VALUE]... [--block N] --channels C --rate R IN.f32 OUT.f32
//   plinker-reference-render [--set NAME=VALUE]... [--block N] --demo SECONDS OUT.f32
//
// Audio files are raw interleaved 32-bit floats in the machine's byte order.

#include "PluginProcessor.h"
#include "RawAudio.h"
#include "input/DemoSignal.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>

namespace
{
// Reports on stderr and ends the process with status 1, so no caller continues past it.
[[noreturn]] void fail (const std::string& message)
{
    std::cerr << "plinker-reference-render: error: " << message << std::endl;
    std::exit (1);
}

juce::AudioBuffer<float> readRaw (const std::string& path, int numChannels)
{
    std::ifstream in (path, std::ios::binary);
    // Reads the whole file into memory. The extra parentheses stop this from parsing as a function
    // declaration.
    std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    // Reaching end of file also sets the fail bit, so only a failure before the end counts. A file
    // that cannot be opened fails without eof and is caught here.
    if (! in.eof() && in.fail())
        fail ("cannot read " + path);

    return RawAudio::deinterleave (bytes.data(), bytes.size(), numChannels);
}

void writeRaw (const std::string& path, const juce::AudioBuffer<float>& audio)
{
    const auto interleaved = RawAudio::interleave (audio);
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (interleaved.data()), static_cast<std::streamsize> (interleaved.size() * sizeof (float)));

    // The stream is false after a failed open or a short write, so one check covers both.
    if (! out)
        fail ("cannot write " + path);
}

// Matches a parameter's ID exactly, or its name up to 64 characters ignoring case. The first match
// in the processor's order wins, and no match ends the program.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& nameOrId)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->getParameterID() == nameOrId || withId->getName (64).equalsIgnoreCase (nameOrId))
                return parameter;

    fail ("unknown parameter " + nameOrId.toStdString());
}
} // namespace

int main (int argc, char* argv[])
{
    // Sets up JUCE's message and GUI support before the processor is constructed and shuts it down
    // after.
    const juce::ScopedJuceInitialiser_GUI juce;
    KRPlinkerToyEffectAudioProcessor processor;

    int blockSize = 512, numChannels = 0;
    double sampleRate = 0.0, demoSeconds = 0.0;
    juce::StringArray files;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        // Consumes the next argument by advancing i. With none left it fails, and the comma
        // expression only gives that branch a String type.
        const auto value = [&] { return i + 1 < argc ? juce::String (argv[++i]) : (fail (argument.toStdString() + " needs a value"), juce::String()); };

        if (argument == "--set")
        {
            // Settings apply at once in command-line order, before prepareToPlay, so a later --set
            // of the same parameter wins. The text after = goes through the parameter's own text
            // conversion.
            const auto setting = value();
            auto* parameter = findParameter (processor, setting.upToFirstOccurrenceOf ("=", false, false));
            parameter->setValueNotifyingHost (parameter->getValueForText (setting.fromFirstOccurrenceOf ("=", false, false)));
        }
        else if (argument == "--block")
            blockSize = value().getIntValue();
        else if (argument == "--channels")
            numChannels = value().getIntValue();
        else if (argument == "--rate")
            sampleRate = value().getDoubleValue();
        else if (argument == "--demo")
            demoSeconds = value().getDoubleValue();
        else
            files.add (argument);
    }

    juce::AudioBuffer<float> audio;

    // Any unrecognised argument was taken as a file. Demo mode needs exactly one file, the output,
    // and takes the channel count and rate from the demo, overriding --channels and --rate. File
    // mode needs two files plus both of those options.
    if (demoSeconds > 0.0 && files.size() == 1)
    {
        const auto demo = DemoSignal::make (demoSeconds);
        numChannels = DemoSignal::numChannels;
        sampleRate = DemoSignal::sampleRate;
        audio.setSize (numChannels, static_cast<int> (demo[0].size()));

        for (int channel = 0; channel < numChannels; ++channel)
            audio.copyFrom (channel, 0, demo[static_cast<size_t> (channel)].data(), audio.getNumSamples());
    }
    else if (files.size() == 2 && numChannels > 0 && sampleRate > 0.0)
        audio = readRaw (files[0].toStdString(), numChannels);
    else
        fail ("usage: [--set NAME=VALUE]... [--block N] (--channels C --rate R IN.f32 | --demo SECONDS) OUT.f32");

    // The same set-up a VST3 host gives the plug-in: matching buses, offline, prepared.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    // Input and output buses both get the canonical set for the channel count, and a count the
    // processor rejects ends the run.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! processor.setBusesLayout (layout))
        fail ("the processor refuses " + std::to_string (numChannels) + " channels");

    // Offline mode comes first, then the rate and block size, then prepareToPlay.
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    // Wall-clock and CPU time cover only the processing loop, not reading, preparing or writing.
    const auto started = std::chrono::steady_clock::now();
    const auto startedCpu = std::clock();

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // Each block wraps a slice of audio's own channel pointers, so processing happens in
        // place, and the final block may be shorter.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start, std::min (blockSize, audio.getNumSamples() - start));
        processor.processBlock (block, midi);
    }

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    const auto cpuSeconds = static_cast<double> (std::clock() - startedCpu) / CLOCKS_PER_SEC;
    processor.releaseResources();

    // The output path is the last file argument in both modes.
    writeRaw (files.getReference (files.size() - 1).toStdString(), audio);
    std::cout << "processed " << audio.getNumSamples() / sampleRate << " s of audio in " << elapsed.count() << " s ("
              << cpuSeconds << " s of processor time)" << std::endl;
    return 0;
}
