// Renders through the VST3 bundle must equal the processor class run directly, sample for
// sample, whatever the block size.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

namespace
{
// One row of the comparison: a name for test output, the channel count and sample rate of the
// input made for it, and the settings that both plinker-render and the reference get.
struct Setting
{
    const char* name;
    int numChannels;
    double sampleRate;
    juce::StringArray settings; // NAME=VALUE, as typed after --set
};

// Parameters are spelled several ways here (toy, param_toy, Toy) and values come with units such
// as 2.5k. Both programs must exit 0 on every row, so each spelling has to be accepted by both.
// The mono row at 44100 Hz covers a second layout and rate.
const Setting settingsTable[] = {
    { "Defaults", 2, 48000.0, {} },
    { "EveryStage", 2, 48000.0, { "toy=60", "bit=40", "filter=2.5k", "mix=80", "input=3" } },
    { "Extremes", 2, 48000.0, { "param_toy=100", "param_bit=5", "param_filter=100", "mix=50", "input=-6", "output=6" } },
    { "HoldOnlyToyJustOn", 2, 48000.0, { "toy=0.2", "bit=99.5", "filter=8k", "output=-3" } },
    { "DryOnly", 2, 48000.0, { "mix=0", "toy=30", "input=6", "output=-12" } },
    { "MonoEveryStage", 1, 44100.0, { "Toy=75", "Bit=60", "Filter=1200", "Mix=70" } },
};

// Every size renders the same input, and each output is compared with the first one below. Any
// state that depends on where blocks split therefore shows up as a mismatch.
const int blockSizes[] = { 1, 64, 512, 4096 };

class RenderMatchesProcessor : public testing::TestWithParam<Setting>
{
};

// Names the case in test output instead of dumping its bytes.
void PrintTo (const Setting& row, std::ostream* out)
{
    *out << row.name;
}

// Appends one --set NAME=VALUE pair per setting, in table order, after the given arguments. Render
// and reference thus see identical settings in an identical order.
juce::StringArray withSettings (juce::StringArray arguments, const juce::StringArray& settings)
{
    for (const auto& setting : settings)
        arguments.addArray ({ "--set", setting });

    return arguments;
}
} // namespace

TEST_P (RenderMatchesProcessor, SampleForSampleAtEveryBlockSize)
{
    const auto& setting = GetParam();
    ScratchFolder scratch;

    // 0.6 s: no block size divides it, so every render ends on a short block.
    const auto numSamples = static_cast<int> (0.6 * setting.sampleRate);
    // Only stereo 48 kHz rows use demoAudio. Every other row gets a test tone built for its own
    // channel count and rate.
    auto input = setting.numChannels == 2 && juce::exactlyEqual (setting.sampleRate, 48000.0) ? demoAudio (numSamples)
                                                                                              : testTone (setting.numChannels, numSamples, setting.sampleRate);
    // The same buffer goes out twice: as a 32-bit WAV for plinker-render and as raw floats for the
    // reference. Both programs start from the same samples.
    writeAudio (scratch / "in.wav", input, setting.sampleRate, 32);
    writeRaw (scratch / "in.f32", input);

    // Stays empty until the first block size finishes, and that emptiness is how the loop tells
    // the first pass from later ones.
    juce::AudioBuffer<float> firstRender;

    for (auto blockSize : blockSizes)
    {
        SCOPED_TRACE ("block size " + std::to_string (blockSize));
        const auto block = juce::String (blockSize);

        const auto rendered = render (withSettings ({ "in.wav", "-o", "out.wav", "--block", block }, setting.settings), scratch.folder);
        ASSERT_EQ (rendered.exitCode, 0) << rendered.err;

        const auto direct = reference (withSettings ({ "--block", block, "--channels", juce::String (setting.numChannels),
                                                       "--rate", juce::String (setting.sampleRate), "in.f32", "direct.f32" },
                                                     setting.settings),
                                       scratch.folder);
        ASSERT_EQ (direct.exitCode, 0) << direct.err;

        const auto output = readAudio (scratch / "out.wav");
        EXPECT_EQ (output.sampleRate, setting.sampleRate);
        // An empty string from compareExactly means the buffers match; any other text describes
        // where they differ.
        EXPECT_EQ (compareExactly (output.samples, readRaw (scratch / "direct.f32", setting.numChannels)), "");
        // Guards against both programs passing the input through unchanged, which would make them
        // match trivially.
        EXPECT_NE (compareExactly (output.samples, input), "") << "the render left the audio untouched";

        if (firstRender.getNumSamples() == 0)
            firstRender = output.samples;
        else
            EXPECT_EQ (compareExactly (output.samples, firstRender), "") << "the result depends on the block size";
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, RenderMatchesProcessor, testing::ValuesIn (settingsTable),
                          [] (const testing::TestParamInfo<Setting>& row) { return std::string (row.param.name); });
