// Many files in one run: each output beside its input or in the folder -o names, a file
// that fails reported while the others go on, and the same output whatever the number
// of files rendered side by side and the block size.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

#include <sndfile.h>

using namespace RenderTest;

namespace
{
const juce::StringArray everyStageOn { "--set", "toy=60", "--set", "bit=40", "--set", "filter=2.5k", "--set", "mix=80" };

juce::StringArray join (juce::StringArray first, const juce::StringArray& second)
{
    first.addArray (second);
    return first;
}

// Inputs of different types, rates and channel counts; the first two of the same rate and
// channels, so that the instance that rendered one renders the next without a new layout.
const char* const inputNames[] = { "drums.wav", "room.wav", "bass.flac", "keys.aiff", "voice.wav" };
constexpr auto numInputs = static_cast<int> (std::size (inputNames));

void writeInputs (const ScratchFolder& scratch)
{
    writeAudio (scratch / "drums.wav", demoAudio (30000), 48000.0, 24);
    writeAudio (scratch / "room.wav", testTone (2, 24000, 48000.0), 48000.0, 24);
    writeSoundFile (scratch / "bass.flac", testTone (1, 20000, 44100.0), 44100.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    writeAudio (scratch / "keys.aiff", testTone (2, 25000, 96000.0), 96000.0, 16);
    writeAudio (scratch / "voice.wav", testTone (1, 9000, 22050.0), 22050.0, 32);
}

juce::StringArray inputList()
{
    juce::StringArray names;

    for (const auto* name : inputNames)
        names.add (name);

    return names;
}
} // namespace

TEST (RenderBatch, OutputsLandBesideTheirInputsAndAFailureLetsTheRestGoOn)
{
    ScratchFolder scratch;
    writeInputs (scratch);
    (scratch / "notes.wav").replaceWithText ("these are notes, not audio");

    auto arguments = inputList();
    arguments.insert (2, "notes.wav");
    arguments.insert (3, "missing.flac");
    const auto result = render (join (arguments, { "-j", "2" }), scratch.folder);

    EXPECT_EQ (result.exitCode, 1) << "a file failed";
    const auto errors = juce::StringArray::fromLines (result.err.trim());
    EXPECT_EQ (errors.size(), 3) << result.err;
    EXPECT_TRUE (result.err.contains ("notes.wav' is not an audio file this program can read")) << result.err;
    EXPECT_TRUE (result.err.contains ("missing.flac' does not exist")) << result.err;

    // The last line sums the batch up and names the files that failed, in the order given.
    EXPECT_EQ (errors[errors.size() - 1], "plinker-render: 5 of 7 files rendered; failed: '" + (scratch / "notes.wav").getFullPathName() + "', '" + (scratch / "missing.flac").getFullPathName() + "'");

    for (const auto* name : inputNames)
    {
        const auto output = scratch / (juce::File (scratch / name).getFileNameWithoutExtension() + "-plinker.wav");
        SCOPED_TRACE (output.getFileName());
        EXPECT_TRUE (result.out.contains ("wrote " + output.getFullPathName() + " (")) << result.out;
        EXPECT_EQ (readAudio (output).samples.getNumSamples(), readSoundFile (scratch / name).samples.getNumSamples());
    }

    EXPECT_FALSE ((scratch / "notes-plinker.wav").exists());
    EXPECT_EQ (juce::StringArray::fromLines (result.out.trim()).size(), numInputs) << result.out;
}

TEST (RenderBatch, SameOutputWhateverTheJobsAndBlockSize)
{
    ScratchFolder scratch;
    writeInputs (scratch);

    // One file at a time: the yardstick.
    for (const auto* name : inputNames)
        ASSERT_EQ (render (join (everyStageOn, { name, "-o", juce::File (scratch / name).getFileNameWithoutExtension() + "-single.wav" }),
                           scratch.folder)
                       .exitCode,
                   0);

    // One plug-in for all the files, two side by side, four side by side.
    const std::pair<const char*, juce::StringArray> runs[] = {
        { "one/", { "-j", "1" } },
        { "two/", { "-j", "2", "--block", "64" } },
        { "four/", { "-j", "4", "--block", "4096" } },
    };

    for (const auto& [folder, options] : runs)
    {
        SCOPED_TRACE (folder);
        (scratch / folder).createDirectory();
        const auto result = render (join (join (join (everyStageOn, inputList()), { "-o", folder }), options), scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        for (const auto* name : inputNames)
        {
            const auto stem = juce::File (scratch / name).getFileNameWithoutExtension();
            SCOPED_TRACE (stem);
            const auto single = readAudio (scratch / (stem + "-single.wav")).samples;
            ASSERT_GT (single.getNumSamples(), 0);
            EXPECT_EQ (compareExactly (readAudio (scratch / (juce::String (folder) + stem + "-plinker.wav")).samples, single), "");
        }
    }
}

TEST (RenderBatch, FormatConvertsEveryOutput)
{
    ScratchFolder scratch;
    writeInputs (scratch);
    (scratch / "flac").createDirectory();

    const auto result = render (join (inputList(), { "-o", "flac/", "--format", "flac", "--bits", "16" }), scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;

    for (const auto* name : inputNames)
    {
        const auto output = readSoundFile (scratch / ("flac/" + juce::File (scratch / name).getFileNameWithoutExtension() + "-plinker.flac"));
        EXPECT_EQ (output.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << name;
        EXPECT_EQ (output.samples.getNumSamples(), readSoundFile (scratch / name).samples.getNumSamples()) << name;
    }

    EXPECT_EQ ((scratch / "flac").getNumberOfChildFiles (juce::File::findFilesAndDirectories), numInputs);
    EXPECT_TRUE (result.err.endsWith ("plinker-render: 5 of 5 files rendered\n")) << result.err;
}
