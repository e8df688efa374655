// Loads the built LV2 bundle through JUCE's LV2 hosting, the way an LV2 host does, beside
// the VST3 bundle through JUCE's VST3 hosting: a host must get the same effect from both.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const juce::File vst3Bundle { PLINKER_VST3_BUNDLE };
const juce::File lv2Bundle { PLINKER_LV2_BUNDLE };

// The plug-in's six parameters as LV2 publishes them: plain values, not the normalised ones.
struct ParameterRange
{
    const char* name;
    float minimum, maximum, defaultValue;
};

const ParameterRange parameterRanges[] = {
    { "Toy", 0.0f, 100.0f, 0.0f },
    { "Bit", 5.0f, 100.0f, 100.0f },
    { "Filter", 100.0f, 18000.0f, 18000.0f },
    { "Input", -24.0f, 24.0f, 0.0f },
    { "Mix", 0.0f, 100.0f, 100.0f },
    { "Output", -24.0f, 24.0f, 0.0f },
};

// Plain values for Toy, Bit, Filter, Input, Mix and Output.
using Settings = std::array<float, 6>;

class Lv2Host : public testing::Test
{
protected:
    static std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::File& bundle)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());

        if (types.size() != 1)
        {
            ADD_FAILURE() << types.size() << " plug-ins found in " << bundle.getFullPathName();
            return nullptr;
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadLv2() { return load (lv2Format, lv2Bundle); }
    std::unique_ptr<juce::AudioPluginInstance> loadVst3() { return load (vst3Format, vst3Bundle); }

    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;

        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // Both formats take a plain number as text: the VST3 through the plug-in's own parser,
    // the LV2 through the host's linear map of the published range.
    static void apply (juce::AudioPluginInstance& plugin, const Settings& settings)
    {
        for (size_t i = 0; i < settings.size(); ++i)
            if (auto* p = findParameter (plugin, parameterRanges[i].name))
                p->setValueNotifyingHost (p->getValueForText (juce::String (settings[i])));
    }

    // A stereo test signal with tones, noise and silence, so that every stage has work.
    static juce::AudioBuffer<float> testSignal()
    {
        juce::AudioBuffer<float> signal (2, 24000 + 77);
        juce::Random random (1234);

        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const auto t = static_cast<float> (i) / static_cast<float> (sampleRate);
            const auto gate = (i / 4000) % 3 == 2 ? 0.0f : 1.0f;
            signal.setSample (0, i, gate * (0.6f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * t) + 0.2f * (random.nextFloat() - 0.5f)));
            signal.setSample (1, i, gate * (0.5f * std::sin (juce::MathConstants<float>::twoPi * 1375.0f * t * (1.0f + t)) + 0.1f * (random.nextFloat() - 0.5f)));
        }

        return signal;
    }

    // Settings, where given, are made once the plug-in is prepared, as a host does: JUCE's
    // LV2 hosting makes a new instance in prepareToPlay and gives it the control port values
    // it last wrote, which only running a block writes. Blocks are of the prepared size
    // unless `hostBlock` says otherwise.
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const Settings* settings = nullptr, int hostBlock = blockSize)
    {
        auto audio = testSignal();
        juce::MidiBuffer noMidi;
        plugin.prepareToPlay (sampleRate, blockSize);

        if (settings != nullptr)
            apply (plugin, *settings);

        for (int start = 0; start < audio.getNumSamples(); start += hostBlock)
        {
            const auto length = std::min (hostBlock, audio.getNumSamples() - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
            plugin.processBlock (block, noMidi);
        }

        plugin.releaseResources();
        return audio;
    }

    static bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float& largestDifference)
    {
        largestDifference = 0.0f;
        auto same = a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples();

        for (int c = 0; same && c < a.getNumChannels(); ++c)
        {
            for (int i = 0; i < a.getNumSamples(); ++i)
                largestDifference = std::max (largestDifference, std::abs (a.getSample (c, i) - b.getSample (c, i)));

            same = std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * static_cast<size_t> (a.getNumSamples())) == 0;
        }

        return same;
    }

    juce::LV2PluginFormat lv2Format;
    juce::VST3PluginFormat vst3Format;
};
} // namespace

TEST_F (Lv2Host, DescribesThePluginAsTheVst3Does)
{
    juce::OwnedArray<juce::PluginDescription> lv2Types, vst3Types;
    lv2Format.findAllTypesForFile (lv2Types, lv2Bundle.getFullPathName());
    vst3Format.findAllTypesForFile (vst3Types, vst3Bundle.getFullPathName());
    ASSERT_EQ (lv2Types.size(), 1);
    ASSERT_EQ (vst3Types.size(), 1);

    const auto& lv2 = *lv2Types[0];
    std::cout << "name: " << lv2.name << "\nvendor: " << lv2.manufacturerName << "\nidentifier: " << lv2.fileOrIdentifier
              << "\ninputs: " << lv2.numInputChannels << "\noutputs: " << lv2.numOutputChannels << "\n";

    EXPECT_EQ (lv2.pluginFormatName, "LV2");
    EXPECT_EQ (lv2.fileOrIdentifier, "https://www.kobrix-audio.com/plugins/plinker-lofi-toy-effect");
    EXPECT_EQ (lv2.name, vst3Types[0]->name);
    EXPECT_EQ (lv2.manufacturerName, vst3Types[0]->manufacturerName);
    EXPECT_EQ (lv2.numInputChannels, 2);
    EXPECT_EQ (lv2.numOutputChannels, 2);
    EXPECT_FALSE (lv2.isInstrument);
}

TEST_F (Lv2Host, PublishesTheSixParametersWithTheVst3RangesAndDefaults)
{
    auto lv2 = loadLv2();
    auto vst3 = loadVst3();
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3, nullptr);

    for (auto* p : lv2->getParameters())
        std::cout << "parameter: " << p->getName (100) << " " << p->getText (0.0f, 100) << " to " << p->getText (1.0f, 100)
                  << ", default " << p->getText (p->getDefaultValue(), 100) << "\n";

    // The six control ports in the VST3's order, then the host's bypass switch: the port
    // LV2 designates as "enabled", which JUCE's hosting turns into its bypass parameter.
    ASSERT_EQ (lv2->getParameters().size(), 7);
    for (size_t i = 0; i < std::size (parameterRanges); ++i)
        EXPECT_EQ (lv2->getParameters()[static_cast<int> (i)]->getName (100), parameterRanges[i].name);

    ASSERT_NE (lv2->getBypassParameter(), nullptr);
    EXPECT_EQ (lv2->getBypassParameter(), lv2->getParameters()[6]);
    EXPECT_EQ (lv2->getBypassParameter()->getValue(), 0.0f);

    for (const auto& expected : parameterRanges)
    {
        auto* p = findParameter (*lv2, expected.name);
        auto* v = findParameter (*vst3, expected.name);
        ASSERT_TRUE (p != nullptr && v != nullptr);

        const auto minimum = p->getText (0.0f, 100), maximum = p->getText (1.0f, 100), defaultValue = p->getText (p->getDefaultValue(), 100);
        EXPECT_EQ (minimum.getFloatValue(), expected.minimum) << expected.name;
        EXPECT_EQ (maximum.getFloatValue(), expected.maximum) << expected.name;
        EXPECT_EQ (defaultValue.getFloatValue(), expected.defaultValue) << expected.name;
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << expected.name;

        // The VST3 reads the same plain numbers as its own ends and default.
        EXPECT_EQ (v->getValueForText (minimum), 0.0f) << expected.name;
        EXPECT_EQ (v->getValueForText (maximum), 1.0f) << expected.name;
        EXPECT_FLOAT_EQ (v->getValueForText (defaultValue), v->getDefaultValue()) << expected.name;
    }
}

TEST_F (Lv2Host, OutputIsBitIdenticalToTheVst3)
{
    const std::pair<const char*, Settings> cases[] = {
        { "defaults", { 0.0f, 100.0f, 18000.0f, 0.0f, 100.0f, 0.0f } },
        { "lo-fi demo", { 70.0f, 35.0f, 3500.0f, 3.0f, 90.0f, 0.0f } },
        { "extremes", { 100.0f, 5.0f, 100.0f, 24.0f, 50.0f, -24.0f } },
        { "half way", { 37.5f, 62.25f, 1234.0f, -6.5f, 25.0f, 3.25f } },
    };

    for (const auto& [label, settings] : cases)
    {
        auto lv2 = loadLv2();
        auto vst3 = loadVst3();
        ASSERT_NE (lv2, nullptr);
        ASSERT_NE (vst3, nullptr);

        const auto lv2Output = render (*lv2, &settings);
        const auto vst3Output = render (*vst3, &settings);

        float largestDifference = 0.0f;
        EXPECT_TRUE (identical (lv2Output, vst3Output, largestDifference)) << label << ": largest difference " << largestDifference;
        std::cout << label << ": " << lv2Output.getNumSamples() << " stereo samples, largest difference LV2 - VST3 "
                  << largestDifference << ", output level " << lv2Output.getMagnitude (0, lv2Output.getNumSamples()) << "\n";

        // The effect is on: the output is not the input.
        float fromInput = 0.0f;
        EXPECT_FALSE (identical (lv2Output, testSignal(), fromInput)) << label;
    }
}

TEST_F (Lv2Host, ParameterValuesReadBackWhatWasSetAndDriveTheSound)
{
    auto lv2 = loadLv2();
    auto vst3 = loadVst3();
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3, nullptr);

    const Settings settings { 64.5f, 22.2f, 777.0f, 4.5f, 35.0f, -2.5f };
    const auto lv2Output = render (*lv2, &settings);

    for (size_t i = 0; i < settings.size(); ++i)
        EXPECT_EQ (findParameter (*lv2, parameterRanges[i].name)->getCurrentValueAsText().getFloatValue(), settings[i]) << parameterRanges[i].name;

    float largestDifference = 0.0f;
    EXPECT_TRUE (identical (lv2Output, render (*vst3, &settings), largestDifference)) << "largest difference " << largestDifference;
}

// A host may run more samples at once than it prepared for: the plug-in works through them
// in slices of the prepared size, to the last sample, as the VST3 does in blocks of that size.
TEST_F (Lv2Host, ARunLongerThanThePreparedBlockIsProcessedToTheLastSample)
{
    auto lv2 = loadLv2();
    auto vst3 = loadVst3();
    ASSERT_NE (lv2, nullptr);
    ASSERT_NE (vst3, nullptr);

    const Settings settings { 70.0f, 35.0f, 3500.0f, 3.0f, 90.0f, 0.0f };
    const auto length = testSignal().getNumSamples();
    const auto lv2Output = render (*lv2, &settings, length);
    const auto vst3Output = render (*vst3, &settings);

    for (int c = 0; c < lv2Output.getNumChannels(); ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (lv2Output.getSample (c, i), vst3Output.getSample (c, i))
                << "one run of " << length << " samples, prepared for " << blockSize << ": channel " << c << " differs from sample " << i
                << " on (the input there: " << testSignal().getSample (c, i) << ")";
}

TEST_F (Lv2Host, BypassPassesTheInputThroughUnchanged)
{
    auto lv2 = loadLv2();
    ASSERT_NE (lv2, nullptr);
    // One block writes the switch to the "enabled" port, which the render's preparation keeps.
    lv2->prepareToPlay (sampleRate, blockSize);
    lv2->getBypassParameter()->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer noMidi;
    lv2->processBlock (block, noMidi);

    const Settings settings { 70.0f, 35.0f, 3500.0f, 3.0f, 90.0f, 0.0f };

    float largestDifference = 0.0f;
    EXPECT_TRUE (identical (render (*lv2, &settings), testSignal(), largestDifference)) << "largest difference " << largestDifference;
}

TEST_F (Lv2Host, StateSavedThroughTheHostRestoresIntoASecondInstance)
{
    auto first = loadLv2();
    auto second = loadLv2();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Values on the parameters' own steps, which a restore snaps to.
    const Settings settings { 37.5f, 42.1f, 1234.0f, -6.5f, 80.0f, 3.2f };
    // The host keeps the control ports' values and saves them.
    render (*first, &settings);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    std::cout << "LV2 state as the host saves it:\n"
              << state.toString() << "\n";

    const auto restoredOutput = render (*second);

    for (size_t i = 0; i < settings.size(); ++i)
    {
        const auto* name = parameterRanges[i].name;
        EXPECT_EQ (findParameter (*second, name)->getCurrentValueAsText(), findParameter (*first, name)->getCurrentValueAsText()) << name;
        EXPECT_NEAR (findParameter (*second, name)->getCurrentValueAsText().getFloatValue(), settings[i], 1.0e-3f) << name;
    }

    // The restored instance sounds as the VST3 with the same settings.
    auto vst3 = loadVst3();
    ASSERT_NE (vst3, nullptr);
    float largestDifference = 0.0f;
    EXPECT_TRUE (identical (restoredOutput, render (*vst3, &settings), largestDifference)) << "largest difference " << largestDifference;
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
