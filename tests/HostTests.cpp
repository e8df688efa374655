// Loads the built VST3 bundle the way a DAW does, through JUCE's VST3 hosting, and
// checks what the host sees. The factory is also read directly through the SDK.
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <iostream>

namespace
{
// The bundle folder, named by the PLINKER_VST3_BUNDLE macro; the factory test also opens the
// library inside it.
const juce::File bundle { PLINKER_VST3_BUNDLE };

// Scans the bundle and returns a copy of its description only when exactly one plug-in type is
// found; the copy is needed because the OwnedArray deletes its descriptions when it goes out of
// scope.
std::unique_ptr<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    return types.size() == 1 ? std::make_unique<juce::PluginDescription> (*types[0]) : nullptr;
}

// Creates an instance at 48 kHz with 512-sample blocks but does not prepare it, since these tests
// only read parameters, state and layouts.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    const auto description = describeBundle();
    if (description == nullptr)
        return nullptr;

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);
    // A creation error fails the test, but the instance, possibly null, is still returned for the
    // caller's own check.
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// Matches display names read up to 100 characters.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    // Null when no parameter has that name; callers assert on it where it matters.
    return nullptr;
}
} // namespace

TEST (Host, DescribesThePlugin)
{
    const auto description = describeBundle();
    ASSERT_NE (description, nullptr) << "no plug-in found in " << bundle.getFullPathName();

    // Printed for the log; the checks below compare the fields one by one.
    std::cout << "name: " << description->name << "\nvendor: " << description->manufacturerName
              << "\nversion: " << description->version << "\ncategory: " << description->category
              << "\nformat: " << description->pluginFormatName << "\n";

    EXPECT_EQ (description->name, "Plinker Lofi Toy Effect");
    EXPECT_EQ (description->manufacturerName, "Kobrix Audio");
    EXPECT_EQ (description->version, "2.1.2");
    EXPECT_EQ (description->category, "Fx");
    // The plug-in must describe itself as an effect, not an instrument.
    EXPECT_FALSE (description->isInstrument);
}

TEST (Host, ShowsSixParametersAndTheWrapperBypass)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    struct Expected
    {
        const char* name;
        // A null defaultText means the default display is not checked.
        const char* defaultText;
    };

    // In host order: the six effect parameters, then the Bypass the wrapper adds last.
    const Expected expected[] = {
        { "Toy", "0" },
        { "Bit", "100" },
        { "Filter", "18.0k" },
        { "Input", "0.0" },
        { "Mix", "100.0" },
        { "Output", "0.0" },
        { "Bypass", nullptr },
    };

    const auto& parameters = plugin->getParameters();
    // Asserted rather than expected, so the loop below never indexes past the seven entries of
    // expected.
    ASSERT_EQ (parameters.size(), 7);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        std::cout << "parameter " << i << ": " << p->getName (100) << " = " << p->getCurrentValueAsText() << "\n";
        EXPECT_EQ (p->getName (100), expected[i].name);
        if (expected[i].defaultText != nullptr)
        {
            EXPECT_EQ (p->getCurrentValueAsText(), expected[i].defaultText) << expected[i].name;
        }
    }

    EXPECT_NE (plugin->getBypassParameter(), nullptr);
    // The host must be told of no latency, no tail and no MIDI input.
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
}

TEST (Host, TypedTextReachesThePlugin)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // Each case gives the text typed and the text then shown: "2.5k" is read with its suffix,
    // Input typed as -30 shows -24.0, Mix typed as "nan" shows 0, and Toy and Bit show one decimal
    // once typed.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "Filter", "2.5k", "2.5k" },
        { "Filter", "999", "999" },
        { "Toy", "50", "50.0" },
        { "Input", "-30", "-24.0" },
        { "Mix", "nan", "0" },
        { "Bit", "5", "5.0" },
    };

    for (const auto& [name, typed, shown] : cases)
    {
        auto* p = findParameter (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        // getValueForText parses through the plug-in's own conversion, and setValueNotifyingHost
        // then sends the result as a host edit.
        p->setValueNotifyingHost (p->getValueForText (typed));
        EXPECT_EQ (p->getCurrentValueAsText(), shown) << name << " typed " << typed;
    }
}

TEST (Host, StateSavedThroughTheHostRestoresIntoASecondInstance)
{
    auto first = loadPlugin();
    auto second = loadPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Values with a decimal and away from the defaults, so a restore that dropped or rounded them
    // would show.
    for (const auto& [name, text] : { std::pair { "Toy", "37.5" }, { "Bit", "42.1" }, { "Filter", "1234" }, { "Input", "-6.5" }, { "Mix", "80" }, { "Output", "3.2" } })
    {
        auto* p = findParameter (*first, name);
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    juce::MemoryBlock state;
    // The state comes through the host wrapper, as a saved project would hold it.
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    // Display texts are compared, so the check holds across display rounding.
    for (auto* name : { "Toy", "Bit", "Filter", "Input", "Mix", "Output" })
        EXPECT_EQ (findParameter (*second, name)->getCurrentValueAsText(), findParameter (*first, name)->getCurrentValueAsText()) << name;

    // 1234 shows as "1.2k" on both instances, while Bit keeps its one decimal.
    EXPECT_EQ (findParameter (*second, "Filter")->getCurrentValueAsText(), "1.2k");
    EXPECT_EQ (findParameter (*second, "Bit")->getCurrentValueAsText(), "42.1");
}

TEST (Host, AcceptsOnlyMonoAndStereoLayouts)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    using Set = juce::AudioChannelSet;
    // Both buses start out stereo.
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), Set::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), Set::stereo());

    // Only matching mono or stereo pairs are accepted; mixed mono and stereo, and 5.1, are
    // refused.
    const std::tuple<Set, Set, bool> cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& [input, output, accepted] : cases)
    {
        // Each layout has one input and one output bus.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), accepted)
            << input.getDescription() << " -> " << output.getDescription();
    }
}

// Reads the factory straight through the SDK interfaces, with no JUCE layer in between, to check
// what any VST3 host would see.
TEST (Host, FactoryPublishesThreeClasses)
{
    using namespace Steinberg;

    // The shared library inside the bundle for 64-bit x86 Linux.
    const auto library = bundle.getChildFile ("Contents/x86_64-linux/Plinker Lofi Toy Effect.so");
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here; RTLD_LOCAL keeps
    // the library's symbols away from other loaded code.
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = IPluginFactory* (*) ();
    auto moduleEntry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
    ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
    // ModuleEntry receives the handle and must succeed before the factory is requested; ModuleExit
    // at the end is its counterpart.
    ASSERT_TRUE (moduleEntry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Kobrix Audio");
    EXPECT_STREQ (info.url, "https://www.kobrix-audio.com");
    EXPECT_STREQ (info.email, "support@kobrix-audio.com");
    // The flags value must match exactly.
    EXPECT_EQ (info.flags, 16);

    IPluginFactory2* factory2 = nullptr;
    // The second factory interface adds per-class subcategories, versions and the SDK version; the
    // query takes a reference, which is released below.
    ASSERT_EQ (factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);

    struct ExpectedClass
    {
        const char* category;
        const char* subCategories;
        uint32 word1, word2;
    };

    const ExpectedClass expected[] = {
        { "Audio Module Class", "Fx", 0xABCDEF01, 0x9182FAEB },
        { "Component Controller Class", "Fx", 0xABCDEF01, 0x1234ABCD },
        { "Plugin Compatibility Class", "", 0xABCDEF01, 0xC0DEF00D },
    };

    // Asserted so that the loop's three indices into expected are all valid.
    ASSERT_EQ (factory2->countClasses(), 3);

    for (int32 i = 0; i < 3; ++i)
    {
        PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), kResultOk);

        std::cout << "class " << i << ": " << classInfo.category << " | " << classInfo.subCategories << " | "
                  << classInfo.name << " | " << classInfo.vendor << " | " << classInfo.version << " | "
                  << classInfo.sdkVersion << "\n";

        EXPECT_STREQ (classInfo.category, expected[i].category);
        EXPECT_STREQ (classInfo.subCategories, expected[i].subCategories);
        EXPECT_STREQ (classInfo.name, "Plinker Lofi Toy Effect");
        EXPECT_STREQ (classInfo.vendor, "Kobrix Audio");
        EXPECT_STREQ (classInfo.version, "2.1.2");
        EXPECT_STREQ (classInfo.sdkVersion, "VST 3.7.12");
        // Each class must have no class flags and allow many instances.
        EXPECT_EQ (classInfo.classFlags, 0u);
        EXPECT_EQ (classInfo.cardinality, PClassInfo::kManyInstances);

        // Class IDs: four big-endian words; the last two are the manufacturer and plug-in codes.
        const unsigned char expectedID[16] = {
            static_cast<unsigned char> (expected[i].word1 >> 24),
            static_cast<unsigned char> (expected[i].word1 >> 16),
            static_cast<unsigned char> (expected[i].word1 >> 8),
            static_cast<unsigned char> (expected[i].word1),
            static_cast<unsigned char> (expected[i].word2 >> 24),
            static_cast<unsigned char> (expected[i].word2 >> 16),
            static_cast<unsigned char> (expected[i].word2 >> 8),
            static_cast<unsigned char> (expected[i].word2),
            'K',
            'b',
            'r',
            'x',
            'P',
            'n',
            'k',
            'q',
        };
        // The 16-byte class ID is compared whole.
        EXPECT_EQ (std::memcmp (classInfo.cid, expectedID, 16), 0) << "class " << i;
    }

    // Torn down in reverse order: both interface references are released while the library's code
    // is still loaded, then ModuleExit runs, then dlclose.
    factory2->release();
    factory->release();
    moduleExit();
    dlclose (handle);
}

// A custom main so JUCE's GUI support is set up once, after Google Test has read its arguments,
// and stays alive until every test has run.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
