// A collection rendered by GNU parallel, as docs/renderer.md shows for several machines, gives
// the same files as one plinker-render run over all of it.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using namespace RenderTest;

TEST (RenderParallel, ManualsCommandGivesTheSameFilesAsJobsInOneRun)
{
    if (! juce::File ("/usr/bin/parallel").existsAsFile())
        GTEST_SKIP() << "GNU parallel is not installed (scripts/bootstrap installs it)";

    ScratchFolder scratch;
    const auto library = scratch / "library";
    library.getChildFile ("drums").createDirectory();
    writeAudio (library.getChildFile ("keys.wav"), testTone (2, 30000, 44100.0), 44100.0, 16);
    writeAudio (library.getChildFile ("bass.wav"), testTone (1, 20000, 48000.0), 48000.0, 24);
    writeAudio (library.getChildFile ("drums/kick.wav"), demoAudio (25000), 48000.0, 24);
    writeAudio (library.getChildFile ("drums/snare take.wav"), demoAudio (15000), 48000.0, 32);
    const char* const stems[] = { "keys", "bass", "drums/kick", "drums/snare take" };

    // As on a host: plinker-render on the PATH, the plug-in in ~/.vst3. (A copy: the scratch
    // folder's clean-up would follow a link into the build's bundle.)
    const auto home = scratch / "home";
    const juce::File bundle (PLINKER_BUILT_BUNDLE);
    ASSERT_TRUE (bundle.copyDirectoryTo (home.getChildFile (".vst3/" + bundle.getFileName())));

    // The manual's command, with this machine's two job slots (`2/:`) for its hosts.
    const auto programFolder = juce::File (PLINKER_RENDER_PROGRAM).getParentDirectory().getFullPathName();
    const auto command = "HOME='" + home.getFullPathName() + "'; PATH='" + programFolder + "':$PATH; cd library && find . -name '*.wav' -print0 |"
                                                                                           " parallel --will-cite -0 --sshlogin 2/: --trc {.}-plinker.flac"
                                                                                           " plinker-render -j 1 {} --format flac --set toy=60 --set filter=4k";
    const auto byParallel = run ("/bin/sh", { "-c", command }, scratch.folder);
    ASSERT_EQ (byParallel.exitCode, 0) << byParallel.err;

    (scratch / "one-run").createDirectory();
    juce::StringArray arguments { "-j", "2", "--format", "flac", "--set", "toy=60", "--set", "filter=4k", "-o", "one-run/" };

    for (const auto* stem : stems)
        arguments.add ("library/" + juce::String (stem) + ".wav");

    const auto oneRun = render (arguments, scratch.folder);
    ASSERT_EQ (oneRun.exitCode, 0) << oneRun.err;

    for (const auto* stem : stems)
    {
        SCOPED_TRACE (stem);
        juce::MemoryBlock parallelBytes, oneRunBytes;
        ASSERT_TRUE (library.getChildFile (juce::String (stem) + "-plinker.flac").loadFileAsData (parallelBytes));
        ASSERT_TRUE ((scratch / ("one-run/" + library.getChildFile (stem).getFileName() + "-plinker.flac")).loadFileAsData (oneRunBytes));
        EXPECT_GT (parallelBytes.getSize(), 1000u);
        EXPECT_TRUE (parallelBytes == oneRunBytes);
    }

    // The inputs are untouched, and nothing else was made beside them.
    EXPECT_EQ (library.findChildFiles (juce::File::findFiles, true).size(), 8);
}
