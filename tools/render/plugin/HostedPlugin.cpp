/*
 * Loads a VST3 bundle through JUCE's hosting, picks a default bundle, and wraps the instance's
 * prepare, process and release calls. Construction throws RenderError instead of leaving a null
 * instance, so the other methods can dereference it. prepare must run before process, and the
 * prepared flag makes release happen once per prepare, either on the next prepare or on
 * destruction.
 */
#include "plugin/HostedPlugin.h"

#include "RenderError.h"

#ifndef PLINKER_BUILT_BUNDLE
# define PLINKER_BUILT_BUNDLE ""
#endif
#ifndef PLINKER_BUILD_TREE
# define PLINKER_BUILD_TREE ""
#endif

namespace
{
const char* const bundleName = "Plinker Lofi Toy Effect.vst3";
}

juce::File HostedPlugin::findDefaultBundle()
{
    // An installed copy of this program must not pick up a build tree it happens to find.
    const juce::File buildTree (juce::String (PLINKER_BUILD_TREE));
    const juce::File built (juce::String (PLINKER_BUILT_BUNDLE));
    // A non-empty build tree and an executable inside it must both hold before the built bundle is
    // used; with either macro left empty, this step is skipped.
    const auto runsFromBuildTree = buildTree.getFullPathName().isNotEmpty()
        && juce::File::getSpecialLocation (juce::File::currentExecutableFile).isAChildOf (buildTree);

    if (runsFromBuildTree && built.getFullPathName().isNotEmpty() && built.isDirectory())
        return built;

    // The folders Linux VST3 hosts search, in their order.
    const auto userFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");

    for (const auto& folder : { userFolder, juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3") })
        if (folder.getChildFile (bundleName).isDirectory())
            return folder.getChildFile (bundleName);

    // When nothing is found, the ~/.vst3 path is still returned, so the constructor reports it as
    // missing.
    return userFolder.getChildFile (bundleName);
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
    // Only the first plug-in type that the bundle holds is instantiated.
    instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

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

    // Cleared before the layout is tried, so that if the refused layout throws, the destructor
    // does not release a second time.
    prepared = false;
    // One channel gives mono and two give stereo; the same set is used for input and output.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! instance->setBusesLayout (layout))
        throw RenderError ("the plug-in does not take " + channelSet.getDescription().toLowerCase().toStdString() + " audio");

    instance->setNonRealtime (true);
    instance->prepareToPlay (sampleRate, blockSize);
    prepared = true;
}

void HostedPlugin::process (juce::AudioBuffer<float>& block)
{
    instance->processBlock (block, noMidi);
}
