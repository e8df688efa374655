// plinker-render's presets: listed, applied by name in any case before --set, and an
// unknown name refused with the names it may have meant.
#include "RenderTestSupport.h"
#include "presets/FactoryPresets.h"
#include "presets/UserPresetFile.h"
#include "presets/UserPresetFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace RenderTest;

namespace
{
// A user preset folder of the test's own, seen by the renderer it starts.
struct UserPresets
{
    // The ScratchFolder member is built before this body runs, so its folder already exists when
    // XDG_DATA_HOME is pointed at it. UserPresetFolder::location() then resolves inside that
    // folder, both here and in every renderer process the test starts afterwards, because child
    // processes inherit the environment.
    UserPresets()
    {
        setenv ("XDG_DATA_HOME", dataHome.folder.getFullPathName().toRawUTF8(), 1);
        UserPresetFolder::location().createDirectory();
    }

    // Unsets the variable rather than restoring an earlier value, so any XDG_DATA_HOME the test
    // run had before is gone once the first UserPresets is destroyed.
    ~UserPresets() { unsetenv ("XDG_DATA_HOME"); }

    // Writes the text under the given file name, replacing any earlier file of that name, so
    // adding the same name twice keeps only the second text.
    void add (const juce::String& fileName, const juce::String& text) const
    {
        UserPresetFolder::location().getChildFile (fileName).replaceWithText (text);
    }

    ScratchFolder dataHome;
};

// Searches FactoryPresets::all() for an exact, case-sensitive match. A missing name throws
// std::logic_error, which fails the test instead of comparing against a made-up preset.
const Preset& factoryPreset (const juce::String& name)
{
    for (const auto& preset : FactoryPresets::all())
        if (preset.name == name)
            return preset;

    throw std::logic_error ("no factory preset " + name.toStdString());
}

// Pairs the i-th value with the i-th entry of ParameterTable::all(), so the values must be in
// table order. Each value is written with three decimal places, which lets a render made with
// these arguments be compared sample for sample with one made from a preset.
juce::StringArray setAll (const Preset::Values& values)
{
    juce::StringArray arguments;

    for (size_t i = 0; i < values.size(); ++i)
        arguments.addArray (juce::StringArray { "--set", juce::String (ParameterTable::all()[i].id) + "=" + juce::String (values[i], 3) });

    return arguments;
}
} // namespace

TEST (RenderPresets, ListsFactoryAndUserPresetsWithDescriptionsAndProblems)
{
    UserPresets user;
    // The second file gets its version attribute rewritten to "3", which the listing must report
    // as made by a newer version instead of skipping it or failing.
    user.add ("Mine.plinkerpreset", UserPresetFile::write (PresetValues::defaults(), "my own"));
    user.add ("From the future.plinkerpreset", UserPresetFile::write (PresetValues::defaults()).replace ("version=\"1\"", "version=\"3\""));

    ScratchFolder scratch;
    const auto result = render ({ "--list-presets" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (scratch.files().isEmpty()) << "listing renders nothing";

    for (const auto& preset : FactoryPresets::all())
    {
        // Each factory line is the name padded to 23 columns, then "factory", then the
        // description. The two user lines checked below follow the same layout.
        const auto line = preset.name.paddedRight (' ', 23) + " factory  " + preset.description;
        EXPECT_TRUE (result.out.contains (line)) << line << "\n"
                                                 << result.out;
    }

    EXPECT_TRUE (result.out.contains ("Mine                    user     my own")) << result.out;
    EXPECT_TRUE (result.out.contains ("From the future         user     cannot be used: made by a newer version")) << result.out;
}

TEST (RenderPresets, APresetInAnyCaseSetsItsSixValuesAndSetAppliesAfterIt)
{
    UserPresets user;
    const Preset::Values mine { 33.3f, 61.0f, 3300.0f, 2.5f, 75.0f, -4.0f };
    user.add ("Mine.plinkerpreset", UserPresetFile::write (mine));

    const auto& piano = factoryPreset ("Toy Piano");
    auto pianoWithLessToy = piano.values;
    // The second case expects --set toy=10 to win even though it comes before --preset, so the
    // first value replaced here is the one toy sets.
    pianoWithLessToy[0] = 10.0f;

    struct Case
    {
        juce::StringArray withPreset;
        Preset::Values expected;
    };

    const Case cases[] = {
        { { "--preset", "tOY pIANO" }, piano.values },
        { { "--set", "toy=10", "--preset", "Toy Piano" }, pianoWithLessToy },
        { { "--preset", "mine" }, mine },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.withPreset.joinIntoString (" "));
        ScratchFolder scratch;

        // Each case renders one second twice, once through the preset and once through explicit
        // --set of the expected values; the two outputs must be identical, and compareExactly
        // gives an empty string when they are.
        auto presetArguments = c.withPreset;
        presetArguments.addArray ({ "--seconds", "1", "-o", "preset.wav" });
        auto setArguments = setAll (c.expected);
        setArguments.addArray ({ "--seconds", "1", "-o", "set.wav" });

        const auto withPreset = render (presetArguments, scratch.folder);
        ASSERT_EQ (withPreset.exitCode, 0) << withPreset.err;
        ASSERT_EQ (render (setArguments, scratch.folder).exitCode, 0);

        EXPECT_EQ (compareExactly (readAudio (scratch / "preset.wav").samples, readAudio (scratch / "set.wav").samples), juce::String());
    }
}

TEST (RenderPresets, AnUnknownOrUnusableNameIsAnErrorAndWritesNothing)
{
    UserPresets user;
    // The XML is cut off inside an attribute, so the preset exists under the name Broken but
    // cannot be read.
    user.add ("Broken.plinkerpreset", "<PLINKER_PRESET version=\"1\"><PARAM id=\"param_toy\" value=\"");

    struct Case
    {
        const char* name;
        const char* message;
    };

    // Near misses list close matches, a name with no close match points to --list-presets, and a
    // broken user preset is named without its file extension, followed by a reason after the "(".
    const Case cases[] = {
        { "telefone line", "unknown preset 'telefone line' (close matches: Telephone Line)" },
        { "toy", "unknown preset 'toy' (close matches: Toy Piano, Talking Toy)" },
        { "qqqqqqqqqqqqqqqq", "unknown preset 'qqqqqqqqqqqqqqqq' (--list-presets shows them all)" },
        { "broken", "user preset 'Broken' (" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto result = render ({ "--preset", c.name, "-o", "out.wav", "--seconds", "1" }, scratch.folder);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.err.startsWith (juce::String ("plinker-render: error: ") + c.message)) << result.err;
        EXPECT_TRUE (scratch.files().isEmpty()) << "no output file";
    }
}
