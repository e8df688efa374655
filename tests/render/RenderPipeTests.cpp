// Standard input and output: `-` reads the input from a pipe, `-o -` writes the render to
// one, each the same render as through files, with the report on stderr and no temporary
// file left behind, whatever happened.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <sndfile.h>

using namespace RenderTest;

namespace
{
const juce::String settings = "--set toy=60 --set bit=40 --set filter=2.5k";

juce::String quoted (const juce::String& text)
{
    return "'" + text.replace ("'", "'\\''") + "'";
}

// Runs a shell command line in the scratch folder, with `program` standing for
// plinker-render and its temporary files kept in the folder's tmp/.
Result shell (const ScratchFolder& scratch, const juce::String& commandLine)
{
    (scratch / "tmp").createDirectory();
    const auto command = "TMPDIR=" + quoted ((scratch / "tmp").getFullPathName()) + "; export TMPDIR; program=" + quoted (PLINKER_RENDER_PROGRAM)
        + "; " + commandLine;
    return run ("/bin/sh", { "-c", command }, scratch.folder);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

void expectNoTemporaryLeft (const ScratchFolder& scratch)
{
    const auto left = (scratch / "tmp").findChildFiles (juce::File::findFilesAndDirectories, true);
    EXPECT_TRUE (left.isEmpty()) << "left in the temporary folder: " << left[0].getFullPathName();
}
} // namespace

// Every output type through a pipe, from a pipe, against the render of the same file.
TEST (RenderPipe, StandardInputToStandardOutputIsTheFileRender)
{
    struct Case
    {
        const char* type;
        bool sameBytes; // Ogg streams get a random serial number per file: compared as audio
    };

    const Case cases[] = { { "wav", true }, { "flac", true }, { "aiff", true }, { "ogg", false }, { "opus", false }, { "mp3", true } };

    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", demoAudio (24000), 48000.0, 24);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const juce::String type (c.type);
        const auto fromFile = render (juce::StringArray::fromTokens ("in.wav -o file." + type + " " + settings, false), scratch.folder);
        ASSERT_EQ (fromFile.exitCode, 0) << fromFile.err;

        const auto piped = shell (scratch, "cat in.wav | \"$program\" - -o - --format " + type + " " + settings + " > piped." + type);
        ASSERT_EQ (piped.exitCode, 0) << piped.err;

        // The report goes to stderr, standard output holds the audio alone.
        EXPECT_TRUE (piped.err.startsWith ("wrote standard output (48000 Hz, stereo, 0.50 s")) << piped.err;
        EXPECT_FALSE (piped.err.contains ((scratch / "tmp").getFullPathName())) << piped.err;
        expectNoTemporaryLeft (scratch);

        if (c.sameBytes)
        {
            EXPECT_TRUE (bytesOf (scratch / ("piped." + type)) == bytesOf (scratch / ("file." + type)));
        }
        else
        {
            const auto pipedAudio = readSoundFile (scratch / ("piped." + type));
            const auto fileAudio = readSoundFile (scratch / ("file." + type));
            ASSERT_NE (pipedAudio.format, 0);
            EXPECT_EQ (pipedAudio.format, fileAudio.format);
            EXPECT_EQ (compareExactly (pipedAudio.samples, fileAudio.samples), "");
        }
    }
}

// Standard input in a type libsndfile cannot read from a pipe, written to a named file.
TEST (RenderPipe, StandardInputToAFileIsTheFileRender)
{
    ScratchFolder scratch;
    writeSoundFile (scratch / "in.flac", testTone (1, 30000, 44100.0), 44100.0, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);

    ASSERT_EQ (render (juce::StringArray::fromTokens ("in.flac -o file.wav " + settings, false), scratch.folder).exitCode, 0);
    const auto piped = shell (scratch, "cat in.flac | \"$program\" - -o piped.wav " + settings);
    ASSERT_EQ (piped.exitCode, 0) << piped.err;

    EXPECT_TRUE (piped.out.startsWith ("wrote " + (scratch / "piped.wav").getFullPathName() + " (44100 Hz, mono")) << piped.out;
    EXPECT_TRUE (bytesOf (scratch / "piped.wav") == bytesOf (scratch / "file.wav"));
    expectNoTemporaryLeft (scratch);
}

// Whatever goes wrong, the run says so, writes no audio and leaves no temporary file.
TEST (RenderPipe, FailuresSayWhyAndLeaveNothing)
{
    struct Case
    {
        const char* commandLine;
        const char* message;
    };

    const Case cases[] = {
        { "cat in.wav | \"$program\" -", "reading standard input (-) needs the output named" },
        { "cat in.wav | \"$program\" - -o out/", "reading standard input (-) needs the output named" },
        { "cat in.wav | \"$program\" - in.wav -o out.wav", "standard input (-) must be the only input" },
        { "cat in.wav | \"$program\" - - -o out.wav", "standard input (-) can be read only once" },
        { "\"$program\" in.wav in.wav -o - > out.wav", "standard output (-o -) takes a single render" },
        { "echo 'not audio' | \"$program\" - -o - > out.wav", "is not an audio file" },
        // The reader goes away after a few bytes: the rest cannot be written.
        { "{ \"$program\" in.wav -o - --format wav; echo $? > status; } | head -c 100 > /dev/null; exit $(cat status)",
          "cannot write the render to standard output" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        ScratchFolder scratch;
        (scratch / "out").createDirectory();
        writeAudio (scratch / "in.wav", demoAudio (96000), 48000.0, 24);

        const auto result = shell (scratch, c.commandLine);
        EXPECT_EQ (result.exitCode, 1) << result.err;
        EXPECT_TRUE (result.err.contains (c.message)) << result.err;
        EXPECT_FALSE (result.err.contains ("wrote")) << result.err;
        EXPECT_FALSE ((scratch / "out.wav").existsAsFile() && (scratch / "out.wav").getSize() > 0) << "audio written";
        EXPECT_TRUE ((scratch / "out").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0);
        expectNoTemporaryLeft (scratch);
    }
}

// Audio is not written to a terminal, nor read from one.
TEST (RenderPipe, RefusesATerminal)
{
    if (! juce::File ("/usr/bin/script").existsAsFile())
        GTEST_SKIP() << "no 'script' program to give the renderer a terminal";

    ScratchFolder scratch;
    const auto program = quoted (PLINKER_RENDER_PROGRAM);
    const auto toTerminal = run ("/usr/bin/script", { "-qec", program + " --seconds 1 -o -", "/dev/null" }, scratch.folder);
    EXPECT_NE (toTerminal.exitCode, 0);
    EXPECT_TRUE (toTerminal.out.contains ("standard output (-o -) is a terminal")) << toTerminal.out;

    const auto fromTerminal = run ("/usr/bin/script", { "-qec", program + " - -o out.wav", "/dev/null" }, scratch.folder);
    EXPECT_NE (fromTerminal.exitCode, 0);
    EXPECT_TRUE (fromTerminal.out.contains ("standard input (-) is a terminal")) << fromTerminal.out;
    EXPECT_FALSE ((scratch / "out.wav").exists());
}

// Standard input or output redirected from or to a file is that file: never both an input
// and an output of one run.
TEST (RenderPipe, AStandardStreamThatIsAnInputOrOutputFileIsRefused)
{
    struct Case
    {
        const char* commandLine;
        const char* message;
    };

    const Case cases[] = {
        { "\"$program\" - -o take.wav < take.wav", "refusing to write the output file '%/take.wav' over standard input (the same file); nothing was written" },
        { "\"$program\" - -o link.wav < take.wav", "refusing to write the output file '%/link.wav' over standard input (the same file); nothing was written" },
        { "\"$program\" take.wav -o - >> take.wav", "refusing to write standard output over the input '%/take.wav' (the same file); nothing was written" },
        { "\"$program\" - -o - < take.wav >> take.wav", "refusing to write standard output over standard input (the same file); nothing was written" },
        { "\"$program\" take.wav -o /dev/stdout >> take.wav", "refusing to write the output file '/dev/stdout' over the input '%/take.wav' (the same file)" },
        { "\"$program\" take.wav -o - --plot /dev/stdout > out.wav", "refusing to write the plot '/dev/stdout' over standard output (the same file)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        ScratchFolder scratch;
        writeAudio (scratch / "take.wav", demoAudio (9600), 48000.0, 24);
        ASSERT_TRUE ((scratch / "take.wav").createSymbolicLink (scratch / "link.wav", true));
        const auto before = bytesOf (scratch / "take.wav");

        const auto result = shell (scratch, c.commandLine);
        EXPECT_EQ (result.exitCode, 1) << result.err;
        EXPECT_TRUE (result.err.startsWith ("plinker-render: error: " + juce::String (c.message).replace ("%", scratch.folder.getFullPathName()))) << result.err;
        EXPECT_TRUE (bytesOf (scratch / "take.wav") == before) << "the input changed";
        EXPECT_FALSE ((scratch / "out.wav").existsAsFile() && (scratch / "out.wav").getSize() > 0) << "audio written";
        expectNoTemporaryLeft (scratch);
    }

    // Redirections from and to other files are the pipe's render.
    ScratchFolder scratch;
    writeAudio (scratch / "take.wav", demoAudio (9600), 48000.0, 24);
    ASSERT_EQ (render ({ "take.wav", "-o", "file.wav" }, scratch.folder).exitCode, 0);
    const auto redirected = shell (scratch, "\"$program\" - -o - < take.wav > out.wav");
    ASSERT_EQ (redirected.exitCode, 0) << redirected.err;
    EXPECT_TRUE (bytesOf (scratch / "out.wav") == bytesOf (scratch / "file.wav"));
}

// The names the system gives standard output reach a pipe, as `-o -` does, with the report on stderr.
TEST (RenderPipe, StandardOutputByItsNamesIntoAPipe)
{
    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", demoAudio (24000), 48000.0, 24);
    ASSERT_EQ (render (juce::StringArray::fromTokens ("in.wav -o file.flac " + settings, false), scratch.folder).exitCode, 0);

    for (const auto* name : { "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1" })
    {
        SCOPED_TRACE (name);
        (scratch / "piped.flac").deleteFile();
        const auto piped = shell (scratch, "{ \"$program\" in.wav -o " + juce::String (name) + " --format flac " + settings + "; echo $? > status; } | cat > piped.flac; exit $(cat status)");
        ASSERT_EQ (piped.exitCode, 0) << piped.err;
        EXPECT_TRUE (piped.err.startsWith ("wrote " + juce::String (name) + " (48000 Hz, stereo, 0.50 s")) << piped.err;
        EXPECT_TRUE (bytesOf (scratch / "piped.flac") == bytesOf (scratch / "file.flac")) << "the pipe got " << (scratch / "piped.flac").getSize() << " bytes";
        expectNoTemporaryLeft (scratch);
    }
}

// Messages about standard input say "standard input", never the file it was copied to.
TEST (RenderPipe, ErrorsNameStandardInput)
{
    struct Case
    {
        const char* commandLine;
        const char* message;
    };

    const Case cases[] = {
        { "echo 'not audio' | \"$program\" - -o out.wav", "input 'standard input' is not an audio file this program can read" },
        { "printf '' | \"$program\" - -o - > out.wav", "input 'standard input' " },
        { "cat three.wav | \"$program\" - -o out.wav", "input 'standard input' has 3 channels; only mono and stereo are supported" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        ScratchFolder scratch;
        writeAudio (scratch / "three.wav", testTone (3, 4800, 48000.0), 48000.0, 16);

        const auto result = shell (scratch, c.commandLine);
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.err.startsWith (juce::String ("plinker-render: error: ") + c.message)) << result.err;
        EXPECT_FALSE (result.err.contains ("plinker-render-") || result.err.contains ((scratch / "tmp").getFullPathName())) << result.err;
        expectNoTemporaryLeft (scratch);
    }
}

// A `- -o -` run killed while it sends its render leaves its copy of standard input and its
// render in the temporary folder; the next such run removes them, and only them.
TEST (RenderPipe, WhatAKilledStreamRunLeftIsRemovedByTheNextOne)
{
    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", demoAudio (48000), 48000.0, 24);
    ASSERT_TRUE (juce::File ("/usr/bin/flock").existsAsFile());

    // Nobody reads the output pipe: the run waits there with both files made, and is killed.
    const auto killed = shell (scratch, "mkfifo unread; \"$program\" - -o - < in.wav 1<>unread 2>/dev/null & pid=$!; "
                                        "i=0; while [ $(ls -A tmp | wc -l) -lt 2 ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; "
                                        "sleep 1; kill -KILL $pid; wait $pid; echo $? > status; LC_ALL=C ls -A tmp");
    const auto leftovers = juce::StringArray::fromLines (killed.out.trim());
    ASSERT_EQ (leftovers.size(), 2) << killed.out << killed.err;
    EXPECT_EQ ((scratch / "status").loadFileAsString().trim(), "137");
    juce::int64 bytesLeft = 0;

    for (const auto& name : leftovers)
    {
        EXPECT_TRUE (name.startsWith (".plinker-render-standard-")) << name;
        bytesLeft += (scratch / "tmp").getChildFile (name).getSize();
    }

    EXPECT_GT (bytesLeft, 400000) << "the copy of the input and the render";

    // One a run still holds, and one of another name, stay.
    const auto live = scratch / "tmp/.plinker-render-standard-input.plinker-Live1234";
    (scratch / "tmp/plinker-render-other").replaceWithText ("not ours");
    const auto next = shell (scratch, "flock tmp/.plinker-render-standard-input.plinker-Live1234 sleep 3 > /dev/null & sleep 0.5; "
                                      "cat in.wav | \"$program\" - -o - > out.wav; status=$?; LC_ALL=C ls -A tmp; exit $status");
    ASSERT_EQ (next.exitCode, 0) << next.err;
    EXPECT_EQ (next.out.trim(), ".plinker-render-standard-input.plinker-Live1234\nplinker-render-other") << "left: " << next.out;
    EXPECT_GT ((scratch / "out.wav").getSize(), 384000) << "one second of stereo 32-bit float";
    live.deleteFile();
    (scratch / "tmp/plinker-render-other").deleteFile();
}
