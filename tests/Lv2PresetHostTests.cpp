// The LV2 bundle's factory presets through JUCE's LV2 hosting, which offers them to its
// host as programs: each one, chosen, sets the plug-in's six parameters to its values.
#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
const juce::File lv2Bundle { PLINKER_LV2_BUNDLE };

// Returns null unless the bundle yields exactly one plug-in type; the error text from creating the
// instance is not reported.
std::unique_ptr<juce::AudioPluginInstance> loadLv2()
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, lv2Bundle.getFullPathName());

    if (types.size() != 1)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
}

// The plain value a hosted LV2 parameter shows: JUCE maps the port's range linearly.
float plainValue (juce::AudioProcessorParameter& parameter)
{
    return parameter.getText (parameter.getValue(), 100).getFloatValue();
}
} // namespace

TEST (Lv2Presets, EachFactoryPresetIsAProgramThatSetsItsSixValues)
{
    auto plugin = loadLv2();
    ASSERT_NE (plugin, nullptr) << lv2Bundle.getFullPathName();
    // Every factory preset must be offered as a program, matching in count.
    ASSERT_EQ (plugin->getNumPrograms(), (int) FactoryPresets::all().size());

    juce::StringArray seen;

    for (int program = 0; program < plugin->getNumPrograms(); ++program)
    {
        const auto name = plugin->getProgramName (program);
        SCOPED_TRACE (name);
        seen.add (name);

        // Each program is matched to a preset by name, so a program name missing from the factory
        // list fails here.
        const auto preset = std::find_if (FactoryPresets::all().begin(), FactoryPresets::all().end(), [&] (const Preset& p) { return p.name == name; });
        ASSERT_NE (preset, FactoryPresets::all().end()) << "not a factory preset";

        plugin->setCurrentProgram (program);

        Preset::Values values {};

        // Values are read in ParameterTable order, and each parameter is found by its display
        // name, so values[i] is compared with the preset's value at index i.
        for (size_t i = 0; i < values.size(); ++i)
        {
            const auto& wanted = ParameterTable::all()[i];
            auto* found = std::find_if (plugin->getParameters().begin(), plugin->getParameters().end(), [&] (auto* p) { return p->getName (100) == wanted.name; });
            ASSERT_NE (found, plugin->getParameters().end()) << wanted.name;
            values[i] = plainValue (**found);
        }

        EXPECT_TRUE (PresetValues::match (values, preset->values))
            << juce::String (values[0]) << " " << values[1] << " " << values[2] << " " << values[3] << " " << values[4] << " " << values[5];
    }

    // Repeated names are removed case-sensitively; if the count still equals the number of
    // programs, no two programs share a name.
    seen.removeDuplicates (false);
    EXPECT_EQ (seen.size(), plugin->getNumPrograms());
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
