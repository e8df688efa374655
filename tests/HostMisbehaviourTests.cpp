// The built bundle under conditions hosts create: NaN sent to parameters, and the
// wrapper's own Bypass. Loaded through JUCE's VST3 hosting, as HostTests.cpp does.
#include "AudioChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>

namespace
{
// Finds the bundle's plug-in types through JUCE's VST3 format and creates one instance at 48 kHz
// with 512-sample blocks; it returns null unless exactly one type is found and creation succeeds,
// so each test asserts on the result first.
std::unique_ptr<juce::AudioPluginInstance> loadBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, PLINKER_VST3_BUNDLE);

    if (types.size() != 1)
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    // A creation error is recorded as a test failure but does not stop the function; the instance,
    // possibly null, is still returned.
    EXPECT_TRUE (error.isEmpty()) << error;

    // Prepared here so the tests can call processBlock at once; the rate and block size match
    // those processSeconds uses.
    if (instance != nullptr)
        instance->prepareToPlay (48000.0, 512);

    return instance;
}

// Looks up a parameter by its display name, read up to 100 characters. When none matches it
// records a failure and returns the first parameter, so the caller still gets a reference and the
// test goes on but fails.
juce::AudioProcessorParameter& named (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return *p;

    ADD_FAILURE() << "no parameter " << name;
    return *plugin.getParameters()[0];
}

// Sets a parameter the way a user typing into the host would: the text goes through the
// parameter's own parsing to a normalised value, which is then sent with host notification.
void typeInto (juce::AudioPluginInstance& plugin, const juce::String& name, const juce::String& text)
{
    auto& p = named (plugin, name);
    p.setValueNotifyingHost (p.getValueForText (text));
}

struct Run
{
    // input keeps the noise as generated; output starts as a copy and is processed in place, so
    // the two can be compared sample by sample.
    juce::AudioBuffer<float> input, output;
};

// Processes in 512-sample blocks that point into output; 0.1 s is 4800 samples, which gives nine
// full blocks of 512 (4608 samples) and a last block of 192.
Run processSeconds (juce::AudioPluginInstance& plugin, double seconds)
{
    const auto numSamples = static_cast<int> (seconds * 48000.0);
    Run run { stereoNoise (numSamples, 5), {} };
    run.output.makeCopyOf (run.input);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += 512)
    {
        // The last block is shortened so it never runs past numSamples.
        juce::AudioBuffer<float> block (run.output.getArrayOfWritePointers(), 2, start, std::min (512, numSamples - start));
        plugin.processBlock (block, midi);
    }

    return run;
}

// The XML text of the plug-in's own block inside the host's saved state (the
// component state), or nothing.
juce::String componentState (juce::AudioPluginInstance& plugin)
{
    // The host state is XML whose IComponent element carries the plug-in's block in base64;
    // anything else gives an empty string.
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));

    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());

    // The block must start with the four-character tag compared here and hold more than its 8
    // header bytes; bytes 4 to 7 give the text length, little-endian.
    if (component.getSize() <= 8 || component.toString().substring (0, 4) != "VC2!")
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (component.begin() + 4));
    // The length is clipped to what the block holds: a 108-byte block that declares 200 gives 100
    // bytes of text.
    return juce::String::fromUTF8 (component.begin() + 8, std::min (length, static_cast<int> (component.getSize()) - 8));
}

// Copies the whole host state, as a host saving and reopening a project would.
void restoreInto (juce::AudioPluginInstance& from, juce::AudioPluginInstance& to)
{
    juce::MemoryBlock state;
    from.getStateInformation (state);
    to.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

// The six effect controls; the wrapper's Bypass is left out.
const char* const effectParameters[] = { "Toy", "Bit", "Filter", "Input", "Mix", "Output" };
} // namespace

TEST (HostMisbehaviour, NaNFromTheHostNeverReachesTheAudio)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    // Real values go in first, so a NaN that got through would replace known settings.
    for (const auto& [name, text] : { std::pair { "Toy", "30" }, { "Bit", "50" }, { "Filter", "1234" }, { "Mix", "80" } })
        typeInto (*plugin, name, text);

    // A short run so the settings are in use before the NaN arrives.
    processSeconds (*plugin, 0.1);

    for (auto* name : effectParameters)
        named (*plugin, name).setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    // One second is 48000 samples per channel, 96000 in all, which is the count printed on
    // failure.
    const auto run = processSeconds (*plugin, 1.0);
    EXPECT_EQ (nonFiniteSamples (run.output), 0) << "of " << run.output.getNumSamples() * 2;

    // Printed for the log only; the texts shown are not checked here.
    for (auto* name : effectParameters)
        std::cout << name << " after NaN shows \"" << named (*plugin, name).getCurrentValueAsText() << "\"\n";

    // The project saved now holds the values the audio kept, and reopens with them.
    const auto saved = componentState (*plugin);
    ASSERT_TRUE (saved.startsWith ("<?xml")) << saved;
    EXPECT_FALSE (saved.containsIgnoreCase ("nan")) << saved;
    // Filter must still hold 1234, the value set before the NaN, written with one decimal.
    EXPECT_TRUE (saved.contains ("<PARAM id=\"param_filter\" value=\"1234.0\"/>")) << saved;

    auto reopened = loadBundle();
    ASSERT_NE (reopened, nullptr);
    restoreInto (*plugin, *reopened);
    // The reopened instance shows 1234 as "1.2k", the same as the first instance.
    EXPECT_EQ (named (*reopened, "Filter").getCurrentValueAsText(), "1.2k");
    EXPECT_EQ (named (*reopened, "Bit").getCurrentValueAsText(), "50.0");
    EXPECT_EQ (nonFiniteSamples (processSeconds (*reopened, 0.2).output), 0);
}

TEST (HostMisbehaviour, BypassPassesAudioUnchangedAndIsSaved)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    for (const auto& [name, text] : { std::pair { "Toy", "100" }, { "Bit", "5" }, { "Filter", "500" }, { "Output", "6" } })
        typeInto (*plugin, name, text);

    const auto active = processSeconds (*plugin, 0.1);
    EXPECT_FALSE (sameSamples (active.output, active.input)) << "the settings must change the audio, or this test shows nothing";

    // Bypass is the wrapper's own parameter; 1.0 switches it on, after which the output must equal
    // the input exactly.
    bypass->setValueNotifyingHost (1.0f);
    const auto bypassed = processSeconds (*plugin, 0.1);
    EXPECT_TRUE (sameSamples (bypassed.output, bypassed.input));

    auto reopened = loadBundle();
    ASSERT_NE (reopened, nullptr);
    // Bypass on and Bit 5 must both come back from the saved state.
    restoreInto (*plugin, *reopened);
    ASSERT_NE (reopened->getBypassParameter(), nullptr);
    EXPECT_EQ (reopened->getBypassParameter()->getValue(), 1.0f);
    EXPECT_EQ (named (*reopened, "Bit").getCurrentValueAsText(), "5.0");

    const auto reopenedRun = processSeconds (*reopened, 0.1);
    EXPECT_TRUE (sameSamples (reopenedRun.output, reopenedRun.input));

    // Switching bypass off again must bring back the effect, which shows the other settings were
    // restored along with it.
    reopened->getBypassParameter()->setValueNotifyingHost (0.0f);
    const auto reopenedActive = processSeconds (*reopened, 0.1);
    EXPECT_FALSE (sameSamples (reopenedActive.output, reopenedActive.input));
}
