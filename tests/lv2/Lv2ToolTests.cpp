// The built LV2 bundle in Debian's plain LV2 hosts, run as programs: lv2apply (no host
// features at all, one sample per run() call) and jalv's console on a JACK server with the
// dummy backend. Each runs with LV2_PATH on the build's bundle folder only.
#include "ProgramOnPath.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace
{
const juce::File lv2Bundle { PLINKER_LV2_BUNDLE };
const juce::String lv2Uri { PLINKER_LV2_URI };

juce::String lv2Path() { return "LV2_PATH=" + lv2Bundle.getParentDirectory().getFullPathName(); }

struct ToolCase
{
    const char* name;
    juce::StringArray ports;    // SYMBOL VALUE pairs, as lv2apply takes them after -c
    juce::StringArray settings; // what plinker-render sets for the same sound
};

// The plug-in's own value handling through the ports: a value beyond a range is clamped,
// one that is not a finite number keeps the one before (the default, in a fresh instance).
// The infinities in the last row would clamp away from the defaults, which they must keep.
const ToolCase toolCases[] = {
    { "EveryStage", { "param_toy", "60", "param_bit", "40", "param_filter", "2500", "mix", "80", "input", "3", "output", "-1.5" }, { "param_toy=60", "param_bit=40", "param_filter=2500", "mix=80", "input=3", "output=-1.5" } },
    { "Extremes", { "param_toy", "100", "param_bit", "5", "param_filter", "100", "mix", "50", "input", "24", "output", "-24" }, { "param_toy=100", "param_bit=5", "param_filter=100", "mix=50", "input=24", "output=-24" } },
    { "OutOfRangeAndNotANumber", { "param_toy", "250", "param_bit", "-3", "param_filter", "1e9", "input", "nan", "mix", "inf", "output", "-100" }, { "param_toy=100", "param_bit=5", "param_filter=18000", "mix=100", "output=-24" } },
    { "Infinities", { "param_toy", "60", "input", "inf", "mix", "-inf", "output", "-inf" }, { "param_toy=60" } },
};

void PrintTo (const ToolCase& row, std::ostream* out) { *out << row.name; }

class Lv2Apply : public testing::TestWithParam<ToolCase>
{
};
} // namespace

// lv2apply runs one sample per run() call; plinker-render, through the VST3, runs the same
// block size. A fresh instance each, the same input file.
TEST_P (Lv2Apply, RendersWhatPlinkerRenderRendersAtTheSameSettings)
{
    ASSERT_TRUE (programOnPath ("lv2apply", "lilv-utils"));
    const auto& row = GetParam();
    ScratchFolder scratch;
    const auto numSamples = 48000 / 2 + 17;
    writeAudio (scratch / "in.wav", demoAudio (numSamples), 48000.0, 32);

    juce::StringArray lv2apply { lv2Path(), "lv2apply", "-i", "in.wav", "-o", "lv2.wav" };
    for (int i = 0; i + 1 < row.ports.size(); i += 2)
        lv2apply.addArray ({ "-c", row.ports[i], row.ports[i + 1] });
    lv2apply.add (lv2Uri);

    const auto applied = run ("env", lv2apply, scratch.folder);
    ASSERT_EQ (applied.exitCode, 0) << applied.out << applied.err;

    juce::StringArray renderArguments { "in.wav", "-o", "render.wav", "--block", "1" };
    for (const auto& setting : row.settings)
        renderArguments.addArray ({ "--set", setting });

    const auto rendered = render (renderArguments, scratch.folder);
    ASSERT_EQ (rendered.exitCode, 0) << rendered.out << rendered.err;

    const auto lv2 = readAudio (scratch / "lv2.wav");
    const auto vst3 = readAudio (scratch / "render.wav");
    ASSERT_TRUE (lv2.isFloat);
    EXPECT_EQ (lv2.sampleRate, 48000.0);
    EXPECT_EQ (compareExactly (lv2.samples, vst3.samples), "") << row.name;

    // The effect is on: the output is not the input.
    EXPECT_NE (compareExactly (lv2.samples, readAudio (scratch / "in.wav").samples), "");
}

INSTANTIATE_TEST_SUITE_P (Settings, Lv2Apply, testing::ValuesIn (toolCases), [] (const testing::TestParamInfo<ToolCase>& row) { return std::string (row.param.name); });

// jalv's console, as a user drives it: `set SYMBOL VALUE` on each control, then `controls`
// lists what it holds, on a JACK server of the test's own with the dummy backend.
TEST (Jalv, ConsoleSetsEveryControlBySymbol)
{
    ASSERT_TRUE (programOnPath ("jalv", "jalv"));
    ScratchFolder scratch;
    const std::pair<const char*, const char*> values[] = {
        { "param_toy", "60.000000" },
        { "param_bit", "40.000000" },
        { "param_filter", "2500.000000" },
        { "input", "-3.000000" },
        { "mix", "80.000000" },
        { "output", "1.500000" },
    };

    juce::String commands;
    for (const auto& [symbol, value] : values)
        commands << "set " << symbol << " " << value << "\n";
    commands << "controls\n";
    (scratch / "commands").replaceWithText (commands);

    // jalv quits at the end of its input; the sleep lets it run a few blocks first.
    const auto result = run (PLINKER_WITH_DUMMY_JACK, { "plinker-jalv-console", "sh", "-c", "(cat commands; sleep 2) | env " + lv2Path() + " jalv " + lv2Uri },
                             scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.out << result.err;

    std::cout << result.out << result.err;
    EXPECT_FALSE (result.out.contains ("no control named") || result.err.contains ("no control named"));

    for (const auto& [symbol, value] : values)
        EXPECT_TRUE (result.out.contains (juce::String (symbol) + " = " + value)) << symbol;

    // Before the commands, jalv lists the ports' defaults.
    EXPECT_TRUE (result.out.contains ("param_filter = 18000.000000\ninput = 0.000000"));
}
