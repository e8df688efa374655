// File arguments mean what the system says: a `..` after a symbolic link goes up from where
// the link leads, `--` ends the options, an output may have the longest name the file
// system takes, and the outputs of one run never land on the same file.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace RenderTest;

namespace
{
// Mono, 4800 samples (0.1 s at 48 kHz), 16-bit. Every output check in this file expects 4800
// samples.
void writeInput (const juce::File& file)
{
    writeAudio (file, testTone (1, 4800, 48000.0), 48000.0, 16);
}

int samplesIn (const juce::File& file)
{
    return readAudio (file).samples.getNumSamples();
}

// A sorted list of direct children, files and folders alike. Comparing it before and after a run
// shows that no stray or temporary file was left.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (file.getFileName());

    names.sort (false);
    return names;
}
} // namespace

// lnk -> real/deep: lnk/.. is real, as `cat lnk/../x.wav` opens it.
TEST (RenderNames, ADotDotAfterALinkGoesUpFromWhereTheLinkLeads)
{
    ScratchFolder scratch;
    ASSERT_TRUE ((scratch / "real/deep").createDirectory());
    // The relative target is resolved from the link's own folder, so lnk leads to real/deep and
    // lnk/.. is real.
    ASSERT_EQ (::symlink ("real/deep", (scratch / "lnk").getFullPathName().toRawUTF8()), 0);
    writeInput (scratch / "real/x.wav");

    const auto named = render ({ "lnk/../x.wav", "-o", "lnk/../y.wav" }, scratch.folder);
    ASSERT_EQ (named.exitCode, 0) << named.err;
    EXPECT_EQ (samplesIn (scratch / "real/y.wav"), 4800);
    EXPECT_FALSE ((scratch / "y.wav").exists());
    // The report names the output by the path reached through the link, not by the text given.
    EXPECT_TRUE (named.out.startsWith ("wrote " + (scratch / "real/y.wav").getFullPathName() + " (")) << named.out;

    // The output named after the input lands beside it, and a folder given so is that folder.
    ASSERT_TRUE ((scratch / "real/out").createDirectory());
    // With no -o, the output takes the input's name with "-plinker" added and sits beside the
    // input: x.wav gives real/x-plinker.wav.
    const auto derived = render ({ "lnk/../x.wav" }, scratch.folder);
    ASSERT_EQ (derived.exitCode, 0) << derived.err;
    EXPECT_EQ (samplesIn (scratch / "real/x-plinker.wav"), 4800);
    // The trailing slash marks a folder, and the derived name goes inside it with the extension
    // for --format.
    const auto folder = render ({ "lnk/../x.wav", "-o", "lnk/../out/", "--format", "flac" }, scratch.folder);
    ASSERT_EQ (folder.exitCode, 0) << folder.err;
    EXPECT_TRUE ((scratch / "real/out/x-plinker.flac").existsAsFile());

    // A path the system cannot follow is not rescued by striking out a name.
    writeInput (scratch / "here.wav");
    // Because nowhere does not exist, the system cannot resolve nowhere/..; the path must not be
    // cut down as text to here.wav.
    const auto missing = render ({ "nowhere/../here.wav", "-o", "z.wav" }, scratch.folder);
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_EQ (missing.err.trimEnd(), "plinker-render: error: input file '" + scratch.folder.getFullPathName() + "/nowhere/../here.wav' does not exist");
    EXPECT_FALSE ((scratch / "z.wav").exists());
    // The folder holds only what the test made, so the failed run left no z.wav and no temporary
    // file.
    EXPECT_TRUE (namesIn (scratch.folder) == juce::StringArray ({ "here.wav", "lnk", "real" })) << namesIn (scratch.folder).joinIntoString (" ");
}

TEST (RenderNames, DoubleDashEndsTheOptions)
{
    ScratchFolder scratch;
    writeInput (scratch / "-take.wav");

    // Without --, a leading dash makes the argument read as an option.
    const auto plain = render ({ "-take.wav" }, scratch.folder);
    EXPECT_EQ (plain.exitCode, 1);
    EXPECT_TRUE (plain.err.contains ("unknown option -take.wav")) << plain.err;

    const auto ended = render ({ "--set", "toy=60", "--", "-take.wav" }, scratch.folder);
    ASSERT_EQ (ended.exitCode, 0) << ended.err;
    EXPECT_EQ (samplesIn (scratch / "-take-plinker.wav"), 4800);

    // After it, even an option's spelling is a file name.
    writeInput (scratch / "--list");
    ASSERT_TRUE ((scratch / "out").createDirectory());
    // Both inputs follow --, so both are rendered into out/ under their derived names.
    const auto batch = render ({ "-o", "out/", "--", "-take.wav", "--list" }, scratch.folder);
    ASSERT_EQ (batch.exitCode, 0) << batch.err;
    EXPECT_EQ (samplesIn (scratch / "out/-take-plinker.wav"), 4800);
    EXPECT_EQ (samplesIn (scratch / "out/--list-plinker.wav"), 4800);
    // "Parameter" would appear only if --list had printed its parameter table.
    EXPECT_FALSE (batch.out.contains ("Parameter")) << "--list was taken as an option";
}

// The temporary name beside the output is longer than the output's: it is cut to fit.
TEST (RenderNames, OutputNamesUpToTheFileSystemsLimitWork)
{
    ScratchFolder scratch;
    writeInput (scratch / "in.wav");

    // Each name is exactly this long: length - 4 letters plus ".wav", so 255 gives 251 n's and
    // ".wav".
    for (const auto length : { 200, 237, 238, 250, 255 })
    {
        SCOPED_TRACE (length);
        const auto name = juce::String::repeatedString ("n", length - 4) + ".wav";
        const auto result = render ({ "in.wav", "-o", name }, scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (samplesIn (scratch / name), 4800);
        juce::StringArray expected { "in.wav" };
        expected.add (name);
        expected.sort (false);
        // Only the input and the output remain, so the longer temporary name left nothing behind.
        EXPECT_TRUE (namesIn (scratch.folder) == expected) << namesIn (scratch.folder).joinIntoString (" ");
        (scratch / name).deleteFile();
    }

    // 252 n's plus ".wav" is 256 characters, one past the 255 the loop reached, so the system's
    // refusal is expected.
    const auto tooLong = render ({ "in.wav", "-o", juce::String::repeatedString ("n", 252) + ".wav" }, scratch.folder);
    EXPECT_EQ (tooLong.exitCode, 1);
    EXPECT_TRUE (tooLong.err.contains ("File name too long")) << tooLong.err;
}

// Two outputs of one run on the same file: refused before anything is written.
TEST (RenderNames, OutputsOfOneRunNeverLandOnTheSameFile)
{
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        const char* message;
    };

    // "%" stands for the scratch folder and is replaced before comparing. Each case must give a
    // one-line error and leave the folder untouched.
    const Case cases[] = {
        { "PlotOverTheRender", { "in.wav", "-o", "song", "--plot", "song" }, "refusing to write the plot '%/song' over the output file '%/song' (the same file); nothing was written" },
        { "PlotNamedAsTheRender", { "in.wav", "-o", "song.wav", "--plot", "song.wav" }, "refusing to write the plot '%/song.wav' over the output file '%/song.wav' (the same file)" },
        { "StateOverTheRender", { "in.wav", "-o", "song.wav", "--save-state", "song.wav" }, "refusing to write the state file '%/song.wav' over the output file '%/song.wav' (the same file); nothing was written" },
        { "StateOverThePlot", { "in.wav", "--plot", "p.png", "--save-state", "sub/../p.png" }, "refusing to write the state file '%/p.png' over the plot '%/p.png' (the same file)" },
        { "ThroughALink", { "in.wav", "-o", "song.wav", "--plot", "dangling.png" }, "refusing to write the plot '%/dangling.png' over the output file '%/song.wav' (the same file)" },
        { "ExistingHardLink", { "in.wav", "-o", "old.wav", "--save-state", "hard.state" }, "refusing to write the state file '%/hard.state' over the output file '%/old.wav' (the same file)" },
        { "BatchOutputAndState", { "in.wav", "b.wav", "--save-state", "b-plinker.wav" }, "refusing to write the state file '%/b-plinker.wav' over the output file '%/b-plinker.wav' (the same file)" },
        { "RepeatedOutput", { "in.wav", "-o", "a.wav", "-o", "b.wav" }, "-o is given more than once" },
        { "PlotOfAnotherType", { "in.wav", "--plot", "p.jpg" }, "--plot writes PNG pictures: name the file .png, got 'p.jpg'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets a fresh folder, so no case sees files another one left behind.
        ScratchFolder scratch;
        writeInput (scratch / "in.wav");
        writeInput (scratch / "b.wav");
        ASSERT_TRUE ((scratch / "sub").createDirectory());
        // The link dangles until a render writes song.wav, so the plot would land on the output
        // through it.
        ASSERT_EQ (::symlink ("song.wav", (scratch / "dangling.png").getFullPathName().toRawUTF8()), 0);
        (scratch / "old.wav").replaceWithText ("an old render");
        // hard.state and old.wav are two names of the same file, which a name comparison alone
        // would not catch.
        ASSERT_EQ (::link ((scratch / "old.wav").getFullPathName().toRawUTF8(), (scratch / "hard.state").getFullPathName().toRawUTF8()), 0);
        // The listing is taken after setup, so the case must add or remove nothing.
        const auto before = namesIn (scratch.folder);

        const auto result = render (c.arguments, scratch.folder);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.err.startsWith ("plinker-render: error: " + juce::String (c.message).replace ("%", scratch.folder.getFullPathName())))
            << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << result.err;
        EXPECT_EQ (result.out, "");
        EXPECT_TRUE (namesIn (scratch.folder) == before) << namesIn (scratch.folder).joinIntoString (" ");
        // old.wav keeps its text, so the file reached through the hard link was not opened for
        // writing.
        EXPECT_EQ ((scratch / "old.wav").loadFileAsString(), "an old render");
    }
}
