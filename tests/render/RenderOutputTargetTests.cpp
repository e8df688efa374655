// An existing output that is not a regular file is written through, never replaced: a
// named pipe stays a pipe and gets the finished file; a symbolic link stays a link, and
// the file it leads to gets the output.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace RenderTest;

namespace
{
bool isPipe (const juce::File& file)
{
    struct stat status;
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode);
}
} // namespace

TEST (RenderOutputTarget, ANamedPipeGetsTheFinishedFileAndStaysAPipe)
{
    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", testTone (2, 12000, 48000.0), 48000.0, 32);
    ASSERT_EQ (render ({ "in.wav", "-o", "file.wav", "--set", "toy=40" }, scratch.folder).exitCode, 0);
    ASSERT_EQ (::mkfifo ((scratch / "pipe").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE ((scratch / "pipe").createSymbolicLink (scratch / "pipe.wav", true));

    for (const auto* target : { "pipe", "pipe.wav" })
    {
        SCOPED_TRACE (target);
        // A reader on the other end, as a shell pipeline would have. Both are stopped after
        // 30 s, so that a pipe nobody writes to and closes fails the test instead of hanging it.
        const auto result = run ("/bin/sh", { "-c", "timeout 30 cat pipe > received.wav & reader=$!; timeout 30 \"$0\" in.wav -o \"$1\" --set toy=40; status=$?; wait $reader; reader=$?; "
                                                    "[ $status -ne 124 ] || echo \"plinker-render did not finish in 30 s and was stopped\" >&2; "
                                                    "[ $reader -ne 124 ] || echo \"plinker-render exited with $status, but the reader saw no end of the pipe in 30 s and was stopped, after $(wc -c < received.wav) bytes\" >&2; "
                                                    "[ $status -ne 0 ] || status=$reader; exit $status",
                                              PLINKER_RENDER_PROGRAM, target },
                                 scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.out << result.err;
        EXPECT_TRUE (isPipe (scratch / "pipe"));
        EXPECT_TRUE ((scratch / "pipe.wav").isSymbolicLink());
        EXPECT_EQ (compareExactly (readAudio (scratch / "received.wav").samples, readAudio (scratch / "file.wav").samples), "");
    }

    EXPECT_EQ (scratch.files().size(), 5) << "a temporary file was left behind";
}

TEST (RenderOutputTarget, ASymbolicLinkStaysALinkToTheNewOutput)
{
    ScratchFolder scratch;
    writeAudio (scratch / "in.wav", testTone (1, 4800, 48000.0), 48000.0, 16);
    (scratch / "takes").createDirectory();
    (scratch / "takes/real.wav").replaceWithText ("old render");
    ASSERT_TRUE ((scratch / "takes/real.wav").createSymbolicLink (scratch / "latest.wav", true));

    const auto result = render ({ "in.wav", "-o", "latest.wav" }, scratch.folder);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE ((scratch / "latest.wav").isSymbolicLink());
    EXPECT_EQ (readAudio (scratch / "takes/real.wav").samples.getNumSamples(), 4800);
    EXPECT_EQ ((scratch / "takes").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
