// The renderer's own features: the built-in demo and its plot, saved states, the
// parameter list, default file names and the progress bar.

#include "RenderTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace RenderTest;

// With no input file the renderer renders its built-in demo. 2 s at 48000 Hz gives the 96000
// frames checked below. The three --set values turn on enough processing for the plot's input and
// output curves to differ.
TEST (RenderDemo, WritesTheDemoAndAPlotWhereItSays)
{
    ScratchFolder scratch;
    const auto result = render ({ "--seconds", "2", "--plot", "demo.png", "--set", "toy=60", "--set", "bit=40", "--set", "filter=4k" },
                                scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // Without -o the demo goes to plinker-demo.wav in the working folder.
    const auto wav = scratch / "plinker-demo.wav";
    EXPECT_TRUE (result.out.contains ("wrote " + wav.getFullPathName() + " (48000 Hz, stereo, 2.00 s, 32-bit float)")) << result.out;
    EXPECT_TRUE (result.out.contains ("wrote " + (scratch / "demo.png").getFullPathName())) << result.out;
    // The test captures stderr through a pipe, so any text there would mean a bar was drawn
    // although stderr is no terminal.
    EXPECT_EQ (result.err, "") << "stderr is no terminal, so no progress bar";

    const auto output = readAudio (wav);
    EXPECT_EQ (output.sampleRate, 48000.0);
    EXPECT_EQ (output.samples.getNumChannels(), 2);
    EXPECT_EQ (output.samples.getNumSamples(), 96000);
    // An RMS above 0.02 in each channel rules out a silent render and a render with one silent
    // channel.
    EXPECT_GT (output.samples.getRMSLevel (0, 0, 96000), 0.02f);
    EXPECT_GT (output.samples.getRMSLevel (1, 0, 96000), 0.02f);

    const auto picture = juce::ImageFileFormat::loadFrom (scratch / "demo.png");
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1200);
    EXPECT_EQ (picture.getHeight(), 900);

    // Curves, labels and both signal colours: a blank or one-colour picture fails.
    std::set<juce::uint32> colours;

    // Sampling every third pixel in each direction reads 400 by 300 points, enough to meet both
    // curve colours without reading all 1,080,000 pixels.
    for (int y = 0; y < picture.getHeight(); y += 3)
        for (int x = 0; x < picture.getWidth(); x += 3)
            colours.insert (picture.getPixelAt (x, y).getARGB());

    // More than 100 distinct colours needs smoothed curves and text, not a few flat fills.
    EXPECT_GT (colours.size(), 100u);
    EXPECT_TRUE (colours.count (juce::Colour (0xff6fa8dc).getARGB()) > 0) << "no input waveform";
    EXPECT_TRUE (colours.count (juce::Colour (0xfff6a04d).getARGB()) > 0) << "no output waveform";
}

// The demo must come out the same on every run, and its start must not depend on the requested
// length.
TEST (RenderDemo, IsTheSameAudioEveryTimeAndAtAnyLength)
{
    ScratchFolder scratch;
    ASSERT_EQ (render ({ "--seconds", "1", "-o", "short.wav", "--set", "mix=0" }, scratch.folder).exitCode, 0);
    ASSERT_EQ (render ({ "--seconds", "3", "-o", "long.wav", "--set", "mix=0" }, scratch.folder).exitCode, 0);

    // Mix 0 with 0 dB gains passes the demo straight through.
    const auto shorter = readAudio (scratch / "short.wav").samples;
    // setSize with keepExistingContent set cuts the 3 s render down to the 1 s render's 48000
    // frames, so only the shared start is compared.
    auto longerStart = readAudio (scratch / "long.wav").samples;
    longerStart.setSize (2, shorter.getNumSamples(), true);
    EXPECT_EQ (compareExactly (shorter, longerStart), "");
    // demoAudio(48000) is the test support's copy of one second of the demo, so the renderer's
    // demo must match it sample for sample.
    EXPECT_EQ (compareExactly (shorter, demoAudio (48000)), "");
}

TEST (RenderState, SavedStateBringsBackTheSettings)
{
    ScratchFolder scratch;
    // 9600 frames at 48000 Hz is 0.2 s, kept short because this input is rendered three times.
    writeAudio (scratch / "in.wav", demoAudio (9600), 48000.0, 32);

    // Saving alone renders nothing.
    const auto saved = render ({ "--set", "toy=60", "--set", "filter=2.5k", "--set", "param_bit=40", "--save-state", "toy.state" }, scratch.folder);
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    EXPECT_EQ (saved.out.trim(), "wrote " + (scratch / "toy.state").getFullPathName());
    // A run without an input file would render the demo to this file, so its absence shows that
    // the state was written without a render.
    EXPECT_FALSE ((scratch / "plinker-demo.wav").exists());

    juce::MemoryBlock state;
    (scratch / "toy.state").loadFileAsData (state);
    // The saved state is read back as text and must begin with the four characters VC2!.
    EXPECT_EQ (state.toString().substring (0, 4), "VC2!");

    // Loading the state and listing shows the restored values. Each value ends its line, hence the
    // newline in each search.
    const auto listed = render ({ "--state", "toy.state", "--list" }, scratch.folder);
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    EXPECT_TRUE (listed.out.contains ("60.0\n")) << listed.out;
    EXPECT_TRUE (listed.out.contains ("2.5k\n")) << listed.out;
    EXPECT_TRUE (listed.out.contains ("40.0\n")) << listed.out;

    ASSERT_EQ (render ({ "in.wav", "-o", "from-state.wav", "--state", "toy.state" }, scratch.folder).exitCode, 0);
    // The same settings given directly, using bit where the state used param_bit, so --set takes
    // both the short name and the parameter ID.
    ASSERT_EQ (render ({ "in.wav", "-o", "from-settings.wav", "--set", "toy=60", "--set", "filter=2.5k", "--set", "bit=40" }, scratch.folder).exitCode, 0);
    ASSERT_EQ (render ({ "in.wav", "-o", "plain.wav" }, scratch.folder).exitCode, 0);

    const auto fromState = readAudio (scratch / "from-state.wav").samples;
    EXPECT_EQ (compareExactly (fromState, readAudio (scratch / "from-settings.wav").samples), "");
    // The default render must differ, or the equality above would prove nothing about the state.
    EXPECT_NE (compareExactly (fromState, readAudio (scratch / "plain.wav").samples), "");

    // --set after --state wins.
    const auto overridden = render ({ "--state", "toy.state", "--set", "toy=10", "--list" }, scratch.folder);
    EXPECT_TRUE (overridden.out.contains ("10.0\n")) << overridden.out;
}

TEST (RenderList, ShowsEveryParameterWithRangeDefaultAndCurrentText)
{
    ScratchFolder scratch;
    // Filter and Output are set as bare numbers, Output with a capitalised name. Their current
    // column changes while their default column stays.
    const auto result = render ({ "--list", "--set", "filter=999", "--set", "Output=-3.5" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // trim drops the final newline, so fromLines gives no empty last entry.
    auto lines = juce::StringArray::fromLines (result.out.trim());
    // A header line followed by one row for each of the six parameters.
    ASSERT_EQ (lines.size(), 7) << result.out;

    // Name, ID, range, default, current: columns separated by runs of spaces.
    const char* expected[][6] = {
        { "Toy", "param_toy", "0", "100.0", "0", "0" },
        { "Bit", "param_bit", "5.0", "100", "100", "100" },
        { "Filter", "param_filter", "100", "18.0k", "18.0k", "999" },
        { "Input", "input", "-24.0", "24.0", "0.0", "0.0" },
        { "Mix", "mix", "0", "100.0", "100.0", "100.0" },
        { "Output", "output", "-24.0", "24.0", "0.0", "-3.5" },
    };

    for (int row = 0; row < 6; ++row)
    {
        juce::StringArray columns;
        // Ranges print as "low to high". Replacing " to " with one space splits the range into two
        // columns: name, ID, low, high, default and current.
        columns.addTokens (lines[row + 1].replace (" to ", " "), " ", "");
        // Runs of spaces leave empty tokens. Removing them lines the columns up with the expected
        // table.
        columns.removeEmptyStrings();
        ASSERT_EQ (columns.size(), 6) << lines[row + 1];

        for (int column = 0; column < 6; ++column)
            EXPECT_EQ (columns[column], expected[row][column]) << lines[row + 1];
    }

    // Listing must leave the scratch folder empty.
    EXPECT_EQ (scratch.files().size(), 0) << "listing renders nothing";
}

TEST (RenderNames, OutputDefaultsToTheInputNameBesideIt)
{
    ScratchFolder scratch;
    (scratch / "takes").createDirectory();
    // A 0.1 s mono 16-bit AIFF in a subfolder, so both the output's name and its folder come from
    // the input.
    writeAudio (scratch / "takes/drums.aiff", testTone (1, 4410, 44100.0), 44100.0, 16);

    const auto result = render ({ "takes/drums.aiff" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // The default output is the input's name with -plinker appended, written as WAV beside the
    // input, and it keeps all 4410 frames.
    EXPECT_EQ (readAudio (scratch / "takes/drums-plinker.wav").samples.getNumSamples(), 4410);
}

TEST (RenderProgress, ShowsABarOnATerminalOnly)
{
    // The script program supplies the pseudo-terminal this test needs. Systems without it skip the
    // test rather than fail it.
    if (! juce::File ("/usr/bin/script").existsAsFile())
        GTEST_SKIP() << "no 'script' program to give the renderer a terminal";

    ScratchFolder scratch;
    // The program path is wrapped in single quotes because script runs the command through a
    // shell.
    const auto command = juce::String ("'") + PLINKER_RENDER_PROGRAM + "' --seconds 4 -o demo.wav";
    // -q silences script's own messages, -e passes on the child's exit code and -c gives the
    // command. The typescript goes to /dev/null, and the terminal output arrives on this process's
    // stdout.
    const auto onTerminal = run ("/usr/bin/script", { "-qec", command, "/dev/null" }, scratch.folder);
    ASSERT_EQ (onTerminal.exitCode, 0) << onTerminal.out;
    EXPECT_TRUE (onTerminal.out.contains ("rendering [")) << onTerminal.out;
    // "] 100%" shows that the bar reached its end, not only that it started.
    EXPECT_TRUE (onTerminal.out.contains ("] 100%")) << onTerminal.out;

    // The same render with stderr as a pipe must print nothing there.
    const auto redirected = render ({ "--seconds", "4", "-o", "demo.wav" }, scratch.folder);
    ASSERT_EQ (redirected.exitCode, 0);
    EXPECT_EQ (redirected.err, "");
}

namespace
{
// --set values: with the units the plug-in shows, any case; beyond the range, clamped
// with a warning that names the range.
struct SettingCase
{
    // The --set argument exactly as a user would type it, which the expected warning also quotes.
    const char* setting;
    const char* parameter; // its name in --list
    const char* listed;    // its current value there
    const char* warning;   // after "plinker-render: warning: ", or empty
};

// Rows 0 to 6 mix units, spacing and letter case and must be taken as given. Rows 7 to 10 lie
// beyond the range and must clamp to its nearer end, including 1e999, which is too large even for
// a double.
const SettingCase settingCases[] = {
    { "filter=2.5k", "Filter", "2.5k", "" },
    { "filter=2500 Hz", "Filter", "2.5k", "" },
    { "filter=2.5 kHz", "Filter", "2.5k", "" },
    { "filter=2.5K", "Filter", "2.5k", "" },
    { "input=-3 dB", "Input", "-3.0", "" },
    { "toy=60%", "Toy", "60.0", "" },
    { "mix=60 %", "Mix", "60.0", "" },
    { "toy=1000", "Toy", "100.0", "toy=1000 is outside 0 % to 100 %; using 100 %" },
    { "bit=1e999", "Bit", "100", "bit=1e999 is outside 5 % to 100 %; using 100 %" },
    { "filter=50 Hz", "Filter", "100", "filter=50 Hz is outside 100 Hz to 18000 Hz; using 100 Hz" },
    { "Output=-30 dB", "Output", "-24.0", "Output=-30 dB is outside -24 dB to 24 dB; using -24 dB" },
};

class RenderSetting : public testing::TestWithParam<SettingCase>
{
};

void PrintTo (const SettingCase& row, std::ostream* out)
{
    *out << row.setting;
}
} // namespace

TEST_P (RenderSetting, TakesTheValueAndWarnsWhenItClamps)
{
    const auto& row = GetParam();
    ScratchFolder scratch;
    // Listing with the setting shows the value it produced without rendering audio.
    const auto result = render ({ "--list", "--set", row.setting }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto warning = juce::String (row.warning);
    // stderr must be empty when no warning is expected, and otherwise hold exactly one prefixed
    // warning line.
    EXPECT_EQ (result.err, warning.isEmpty() ? juce::String() : "plinker-render: warning: " + warning + "\n");

    juce::String current;

    // A parameter's row starts with its name and a space. The current value is the last
    // space-separated field, e.g. 2.5k on the Filter row.
    for (const auto& line : juce::StringArray::fromLines (result.out))
        if (line.startsWith (juce::String (row.parameter) + " "))
            current = line.fromLastOccurrenceOf (" ", false, false);

    EXPECT_EQ (current, row.listed) << result.out;
}

// Each test is named by its two-digit row index plus the setting reduced to letters and digits,
// since gtest names allow only those and underscores. For example, row 1, filter=2500 Hz, becomes
// 01_filter2500Hz.
INSTANTIATE_TEST_SUITE_P (Values, RenderSetting, testing::ValuesIn (settingCases),
                          [] (const testing::TestParamInfo<SettingCase>& row) { return juce::String (row.index).paddedLeft ('0', 2).toStdString() + "_" + juce::String (row.param.setting).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString(); });

namespace
{
// Output types for a render of an input that holds NaN and infinite samples.
struct NonFiniteCase
{
    const char* name;
    juce::StringArray options;
};

const NonFiniteCase nonFiniteCases[] = {
    { "FloatWav", { "-o", "out.wav" } },
    { "Wav16", { "-o", "out.wav", "--bits", "16" } },
    { "Flac", { "-o", "out.flac" } },
    { "OggVorbis", { "-o", "out.ogg" } },
};

class RenderNonFinite : public testing::TestWithParam<NonFiniteCase>
{
};

void PrintTo (const NonFiniteCase& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST_P (RenderNonFinite, RendersThemAsSilenceWithOneWarning)
{
    const auto& row = GetParam();
    ScratchFolder scratch;
    // 24000 frames, 0.5 s at 48000 Hz.
    auto audio = demoAudio (24000);

    // Four samples that are not numbers, the first at frame 1000 in both channels.
    audio.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());
    // Two bad samples share frame 1000, so the warning must count samples rather than frames: four
    // in all.
    audio.setSample (1, 1000, -std::numeric_limits<float>::infinity());
    audio.setSample (0, 5000, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 12000, std::numeric_limits<float>::infinity());
    // Written as 32-bit float, since integer samples cannot hold NaN or infinity.
    writeAudio (scratch / "broken.wav", audio, 48000.0, 32);

    // The clean input holds silence where the broken one holds the samples.
    audio.setSample (0, 1000, 0.0f);
    audio.setSample (1, 1000, 0.0f);
    audio.setSample (0, 5000, 0.0f);
    audio.setSample (1, 12000, 0.0f);
    writeAudio (scratch / "clean.wav", audio, 48000.0, 32);

    // These settings turn on every effect, so a bad sample reaching any stage could change later
    // output and break the equality checked at the end.
    const juce::StringArray settings { "--set", "toy=60", "--set", "bit=40", "--set", "filter=2.5k", "--set", "mix=80" };
    auto brokenArguments = settings;
    brokenArguments.add ("broken.wav");
    brokenArguments.addArray (row.options);
    const auto broken = render (brokenArguments, scratch.folder);
    ASSERT_EQ (broken.exitCode, 0) << broken.err;
    // 1000 / 48000 is 0.0208 s, printed with three decimals as 0.021 s.
    EXPECT_EQ (broken.err, "plinker-render: warning: '" + (scratch / "broken.wav").getFullPathName() + "' holds 4 samples that are not numbers (NaN or infinity), the first at sample 1000 (0.021 s); they were rendered as silence\n");
    // Read now, because the clean render below writes to the same file name and replaces this
    // file.
    const auto fromBroken = readSoundFile (scratch / row.options[1]).samples;

    auto cleanArguments = settings;
    cleanArguments.add ("clean.wav");
    cleanArguments.addArray (row.options);
    const auto clean = render (cleanArguments, scratch.folder);
    ASSERT_EQ (clean.exitCode, 0) << clean.err;
    EXPECT_EQ (clean.err, "");

    // Nothing of them stays in the plug-in: the render is that of the clean input, bit for bit.
    EXPECT_EQ (compareExactly (fromBroken, readSoundFile (scratch / row.options[1]).samples), "");
}

INSTANTIATE_TEST_SUITE_P (Outputs, RenderNonFinite, testing::ValuesIn (nonFiniteCases),
                          [] (const testing::TestParamInfo<NonFiniteCase>& row) { return std::string (row.param.name); });

namespace
{
// What a terminal shows after these bytes: carriage return, erase to the end of the line
// and newline applied, the last line included even when unfinished.
juce::StringArray screenLines (const juce::String& bytes)
{
    juce::StringArray lines;
    juce::String line;
    // Cursor position within the current line. Characters overwrite at the cursor, as on a
    // terminal, rather than always appending.
    int column = 0;

    for (auto p = bytes.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '\n')
        {
            lines.add (line);
            line.clear();
            column = 0;
        }
        else if (c == '\r')
            column = 0;
        else if (c == 0x1b && juce::String (p).startsWith ("\x1b[K"))
        {
            // Erasing to the end of the line keeps only what lies left of the cursor.
            line = line.substring (0, column);
            // Skips the '[' and the 'K'. The loop's own increment then moves past the 'K'.
            p += 2;
        }
        else
        {
            // Overwrites the character at the cursor, or appends when the cursor is at the end, so
            // "ab\rc" gives "cb".
            line = line.substring (0, column) + juce::String::charToString (c) + line.substring (column + 1);
            ++column;
        }
    }

    // Text after the last newline is kept, so output that ends in a newline gives an empty last
    // entry.
    lines.add (line);
    return lines;
}
} // namespace

TEST (RenderProgress, EndsItsLineBeforeAnyOtherLineAndIsClearedAtTheEnd)
{
    if (! juce::File ("/usr/bin/script").existsAsFile())
        GTEST_SKIP() << "no 'script' program to give the renderer a terminal";

    ScratchFolder scratch;
    (scratch / "out").createDirectory();
    // Stereo and mono inputs, one second each at 48000 Hz.
    writeAudio (scratch / "a.wav", testTone (2, 48000, 48000.0), 48000.0, 16);
    writeAudio (scratch / "b.wav", testTone (1, 48000, 48000.0), 48000.0, 16);

    // Report lines on stdout and errors on stderr, both the terminal, with the bar between
    // them: a run with a file that fails, and one that saves a state after its render.
    struct Case
    {
        const char* arguments;
        int exitCode, linesWritten, errors;
    };

    // In the first case a.wav and b.wav render and missing.wav fails, giving exit code 1, two
    // wrote lines and one error. In the second, the demo render and the saved state each print a
    // wrote line.
    const Case cases[] = { { "-j 1 a.wav missing.wav b.wav -o out/", 1, 2, 1 },
                           { "-j 1 --seconds 2 -o demo.wav --save-state s.state", 0, 2, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments);
        const auto command = juce::String ("'") + PLINKER_RENDER_PROGRAM + "' " + c.arguments;
        // -f flushes script's output as it arrives, which keeps the order of bar redraws and
        // report lines.
        const auto onTerminal = run ("/usr/bin/script", { "-qfec", command, "/dev/null" }, scratch.folder);
        ASSERT_EQ (onTerminal.exitCode, c.exitCode) << onTerminal.out;
        EXPECT_TRUE (onTerminal.out.contains ("rendering [")) << "no bar drawn: " << onTerminal.out;

        const auto screen = screenLines (onTerminal.out);
        const auto shown = screen.joinIntoString ("|");
        // An empty last screen line means the bar was erased and the cursor left at the start of a
        // fresh line.
        EXPECT_EQ (screen[screen.size() - 1], "") << "the bar is left at the end: " << shown;

        int wrote = 0, errors = 0;

        for (const auto& line : screen)
        {
            // A line still holding the bar means a report line was printed without first clearing
            // or ending the bar.
            EXPECT_FALSE (line.contains ("rendering [")) << "a line runs into the bar: " << shown;
            wrote += line.startsWith ("wrote ") ? 1 : 0;
            errors += line.startsWith ("plinker-render: error: ") ? 1 : 0;
        }

        EXPECT_EQ (wrote, c.linesWritten) << shown;
        EXPECT_EQ (errors, c.errors) << shown;
    }
}
