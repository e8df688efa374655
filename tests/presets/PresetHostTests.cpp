// The factory presets through the built VST3 bundle, loaded by JUCE's VST3 hosting: their
// levels over three signals, and the .vstpreset files the build made from them.
#include "TestSignals.h"
#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <iostream>

namespace
{
const juce::File bundle { PLINKER_VST3_BUNDLE };
const juce::File presetFolder { PLINKER_VST3_PRESET_DIR };

// The component class ID as the SDK writes it into preset files: four big-endian words
// in hex; the last two are the manufacturer and plug-in codes ("Kbrx", "Pnkq").
const char* const componentClassID = "ABCDEF019182FAEB4B627278506E6B71";

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const char* id)
{
    const auto number = juce::String (juce::VST3ClientExtensions::convertJuceParameterId (id, true));

    for (auto* parameter : plugin.getParameters())
        if (const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == number)
                return parameter;

    return nullptr;
}

void setValues (juce::AudioPluginInstance& plugin, const Preset::Values& values)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        auto* parameter = findParameter (plugin, ParameterTable::all()[i].id);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (values[i], 3)));
    }
}

// The six values the plug-in holds, read from its own saved state (the VST3 component
// state inside JUCE's host state), by parameter ID.
std::map<juce::String, float> heldValues (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    std::map<juce::String, float> values;

    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return values;

    juce::MemoryBlock state;
    state.fromBase64Encoding (component->getAllSubText());

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        for (const auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id")] = (float) child->getDoubleAttribute ("value");

    return values;
}

juce::AudioBuffer<float> process (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input)
{
    auto output = input;
    juce::MidiBuffer midi;
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (sampleRate, blockSize);

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                        std::min (blockSize, output.getNumSamples() - start));
        plugin.processBlock (block, midi);
    }

    plugin.releaseResources();
    return output;
}

double rms (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);

    return std::sqrt (sum / (buffer.getNumChannels() * buffer.getNumSamples()));
}

double levelChangeDecibels (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
{
    return 20.0 * std::log10 (rms (output) / rms (input));
}

bool isDefaults (const Preset& preset)
{
    return preset.values == PresetValues::defaults();
}

juce::int64 readInt64 (const juce::MemoryBlock& bytes, size_t at)
{
    return (juce::int64) juce::ByteOrder::littleEndianInt64 (juce::addBytesToPointer (bytes.getData(), at));
}
} // namespace

// Prints the level change of every preset over the demo, speech and a drum loop: the
// measurements behind the factory table in docs/presets.md.
TEST (FactoryPresetLevels, LevelMatchedOverTheDemoAndNeverAboveSixDecibelsFullScale)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr) << bundle.getFullPathName();

    const auto demo = TestSignals::demo (8.0);
    const auto speech = TestSignals::speech (6.0);
    const auto drums = TestSignals::drumLoop (6.0);

    std::cout << std::fixed << std::setprecision (1) << std::left << std::setw (22) << "preset"
              << "  demo dB  speech dB  drums dB  demo peak dBFS\n";

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        setValues (*plugin, preset.values);

        const auto demoOut = process (*plugin, demo);
        const auto demoChange = levelChangeDecibels (demo, demoOut);
        const auto peak = juce::Decibels::gainToDecibels ((double) demoOut.getMagnitude (0, demoOut.getNumSamples()), -200.0);

        std::cout << std::setw (22) << preset.name << std::right << std::showpos << std::setw (9) << demoChange
                  << std::setw (11) << levelChangeDecibels (speech, process (*plugin, speech))
                  << std::setw (10) << levelChangeDecibels (drums, process (*plugin, drums))
                  << std::setw (16) << peak << std::noshowpos << std::left << "\n";

        // The plug-in as it opens keeps its wet path's fixed 6 dB trim.
        if (! isDefaults (preset))
        {
            EXPECT_LE (std::abs (demoChange), 1.5) << "output level is not matched to the input";
        }

        EXPECT_LE (peak, 6.0);
    }
}

TEST (Vst3PresetFiles, OneValidPresetFilePerFactoryPreset)
{
    juce::StringArray expected, found;

    for (const auto& preset : FactoryPresets::all())
        expected.add (preset.name + ".vstpreset");

    for (const auto& file : presetFolder.findChildFiles (juce::File::findFiles, false))
        found.add (file.getFileName());

    expected.sort (false);
    found.sort (false);
    ASSERT_EQ (found, expected) << presetFolder.getFullPathName();

    for (const auto& name : found)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (presetFolder.getChildFile (name).loadFileAsData (bytes));

        // Header: "VST3", version 1, the class ID as 32 ASCII characters, the chunk list's offset.
        ASSERT_GE (bytes.getSize(), 48u);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), 4), "VST3");
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (bytes.getData(), 4)), 1u);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData() + 8, 32), componentClassID);

        // The chunk list: "List", a count, then per chunk an ID, offset and size; the
        // component state ("Comp") must be among them, every chunk inside the file.
        const auto listOffset = (size_t) readInt64 (bytes, 40);
        ASSERT_LE (listOffset + 8, bytes.getSize());
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData() + listOffset, 4), "List");
        const auto count = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (bytes.getData(), listOffset + 4));
        ASSERT_LE (listOffset + 8 + (size_t) count * 20, bytes.getSize());

        juce::StringArray chunkIDs;

        for (int i = 0; i < count; ++i)
        {
            const auto entry = listOffset + 8 + (size_t) i * 20;
            chunkIDs.add (juce::String::fromUTF8 ((const char*) bytes.getData() + entry, 4));
            const auto offset = readInt64 (bytes, entry + 4);
            const auto size = readInt64 (bytes, entry + 12);
            EXPECT_TRUE (offset >= 48 && size >= 0 && (chunkIDs[i] != "Comp" || size > 0) && offset + size <= (juce::int64) listOffset) << chunkIDs[i];
        }

        EXPECT_TRUE (chunkIDs.contains ("Comp")) << chunkIDs.joinIntoString (" ");
    }
}

TEST (Vst3PresetFiles, EachLoadsThroughJuceHostingToExactlyItsSixValues)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // Values no preset has, so that every value a file sets shows.
    const Preset::Values elsewhere { 3.3f, 77.7f, 123.0f, -23.9f, 1.1f, 23.9f };

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        setValues (*plugin, elsewhere);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (presetFolder.getChildFile (preset.name + ".vstpreset").loadFileAsData (bytes));

        struct Loader : juce::ExtensionsVisitor
        {
            explicit Loader (const juce::MemoryBlock& b) : bytes (b) {}
            void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (bytes); }
            const juce::MemoryBlock& bytes;
            bool loaded = false;
        };

        Loader loader (bytes);
        plugin->getExtensions (loader);
        ASSERT_TRUE (loader.loaded);

        const auto held = heldValues (*plugin);

        for (size_t i = 0; i < preset.values.size(); ++i)
        {
            const auto& parameter = ParameterTable::all()[i];
            ASSERT_EQ (held.count (parameter.id), 1u) << parameter.id;
            // The value the plug-in holds for the table's number: on its parameter's step.
            EXPECT_EQ (held.at (parameter.id), parameter.range().snapToLegalValue (preset.values[i])) << parameter.id;
        }
    }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
