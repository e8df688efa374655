// plinker-vst3-presets BUNDLE FOLDER
//
// Writes one .vstpreset file per factory preset into FOLDER, made by the built VST3
// bundle itself: the bundle is loaded through JUCE's VST3 hosting, the preset's six
// values are set through its parameters, and the SDK's preset writer on the host side
// stores the plug-in's own component and controller state with its class ID.
#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        throw Failure ("no VST3 plug-in in " + bundle.getFullPathName().toStdString());

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);

    if (instance == nullptr)
        throw Failure ("cannot load " + bundle.getFullPathName().toStdString() + ": " + error.toStdString());

    return instance;
}

juce::AudioProcessorParameter& findParameter (juce::AudioPluginInstance& plugin, const char* id)
{
    // A JUCE plug-in's VST3 parameter number is derived from its parameter ID.
    const auto number = juce::String (juce::VST3ClientExtensions::convertJuceParameterId (id, true));

    for (auto* parameter : plugin.getParameters())
        if (const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == number)
                return *parameter;

    throw Failure (std::string ("the plug-in has no parameter ") + id);
}

juce::MemoryBlock presetFileBytes (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { bytes = client.getPreset(); }
        juce::MemoryBlock bytes;
    };

    Visitor visitor;
    plugin.getExtensions (visitor);
    return visitor.bytes;
}

void writePresets (const juce::File& bundle, const juce::File& folder)
{
    auto plugin = load (bundle);

    if (const auto created = folder.createDirectory(); created.failed())
        throw Failure ("cannot create " + folder.getFullPathName().toStdString() + ": " + created.getErrorMessage().toStdString());

    // Files of presets since renamed or removed go.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();

    for (const auto& preset : FactoryPresets::all())
    {
        for (size_t i = 0; i < preset.values.size(); ++i)
        {
            auto& parameter = findParameter (*plugin, ParameterTable::all()[i].id);
            // The plug-in reads its own value text: the value lands exactly as typed.
            parameter.setValueNotifyingHost (parameter.getValueForText (juce::String (preset.values[i], 3)));
        }

        const auto bytes = presetFileBytes (*plugin);
        const auto file = folder.getChildFile (preset.name + ".vstpreset");

        if (bytes.isEmpty())
            throw Failure ("the plug-in gave no preset for " + preset.name.toStdString());

        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            throw Failure ("cannot write " + file.getFullPathName().toStdString());
    }
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: plinker-vst3-presets BUNDLE FOLDER\n";
        return 2;
    }

    try
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        writePresets (cwd.getChildFile (argv[1]), cwd.getChildFile (argv[2]));
        return 0;
    }
    catch (const Failure& failure)
    {
        std::cerr << "plinker-vst3-presets: error: " << failure.what() << std::endl;
        return 1;
    }
}
