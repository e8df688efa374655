/*
 * Loads the first plug-in found in a VST3 bundle, gives it one input and one output bus of the
 * same channel count, and processes blocks through it in place without MIDI. The constructor
 * either throws RenderError or leaves a non-null instance. The `prepared` flag records whether
 * releaseResources is owed, and both prepare() and the destructor act on it.
 */
#include "HostedPlugin.h"

#include "RenderError.h"

#ifndef PLINKER_BUILT_BUNDLE
// With no bundle path compiled in, the path is empty and findDefaultBundle falls through to the
// per-user folder.
# define PLINKER_BUILT_BUNDLE ""
#endif

namespace
{
const char* const bundleName = "Plinker Lofi Toy Effect.vst3";
}

juce::File HostedPlugin::findDefaultBundle()
{
    const juce::File built (juce::String (PLINKER_BUILT_BUNDLE));

    // The compiled-in bundle wins only when it exists as a directory, since VST3 bundles are
    // folders; otherwise the per-user path is returned whether or not anything is there.
    if (built.getFullPathName().isNotEmpty() && built.isDirectory())
        return built;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3").getChildFile (bundleName);
}

HostedPlugin::HostedPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    const auto path = "'" + bundle.getFullPathName().toStdString() + "'";

    if (! bundle.exists())
        throw RenderError ("plug-in bundle " + path + " does not exist (build it, or pass --plugin PATH)");

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        throw RenderError ("cannot load plug-in " + path + ": not a VST3 bundle with a plug-in in it");

    juce::String error;
    // Only the first type listed in the bundle is instantiated; any others are ignored.
    instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    // Each carriage return or line feed in the plug-in's message becomes a space, so the error
    // stays on one line.
    if (instance == nullptr)
        throw RenderError ("cannot load plug-in " + path + ": "
                           + (error.isEmpty() ? juce::String ("the plug-in refused to start") : error)
                                 .replaceCharacters ("\r\n", "  ")
                                 .toStdString());
}

HostedPlugin::~HostedPlugin()
{
    if (prepared)
        instance->releaseResources();
}

void HostedPlugin::prepare (int numChannels, double sampleRate, int blockSize)
{
    // Released first, the plug-in starts from a clean state whatever it rendered before.
    if (prepared)
        instance->releaseResources();

    // Cleared before the layout attempt, so a throw below leaves no releaseResources owed to the
    // destructor.
    prepared = false;
    // A count of 1 gives mono and 2 gives stereo; input and output share the set.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! instance->setBusesLayout (layout))
        throw RenderError ("the plug-in does not take " + channelSet.getDescription().toLowerCase().toStdString() + " audio");

    // The plug-in is told the render is offline before it is prepared.
    instance->setNonRealtime (true);
    instance->prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void HostedPlugin::process (juce::AudioBuffer<float>& block)
{
    // Processes in place: the block holds the plug-in's output afterwards.
    instance->processBlock (block, noMidi);
}
