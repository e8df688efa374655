// Every kind of bad input ends with one clear line on stderr, a non-zero exit and no
// output file, finished or partial.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace RenderTest;

namespace
{
// One row of the table: how to set up the scratch folder and arguments for a bad run, and a
// fragment of the one error line that run must print.
struct ErrorCase
{
    // Becomes the test's name suffix through the INSTANTIATE lambda and is what PrintTo shows, so
    // each must be unique and made only of letters, digits and underscores, as gtest requires of
    // parameter names.
    const char* name;
    // Runs before the test takes its snapshot of files, so whatever it writes counts as already
    // there and is never reported as left behind.
    std::function<juce::StringArray (const ScratchFolder&)> prepare; // returns the arguments
    // Matched with contains, not compared whole, so a short fragment such as "output folder" is
    // enough.
    const char* message;
    // Read only together with the effective user id, so as a non-root user these cases run
    // unchanged.
    bool needsNonRoot = false; // root reads and writes through missing permissions: run as nobody
};

// A valid input, the outputs under test, then the case's own arguments.
juce::StringArray withValidInput (const ScratchFolder& scratch, const juce::StringArray& extra)
{
    // A short, valid stereo input at 48 kHz, so that the error a case expects comes from its
    // options and not from the audio.
    writeAudio (scratch / "in.wav", testTone (2, 4800, 48000.0), 48000.0, 24);
    // Every case built here also asks for a plot, so the test checks that a refused run writes no
    // out.png either.
    juce::StringArray arguments { "in.wav", "--plot", "out.png" };
    arguments.addArray (extra);

    // Cases that bring their own -o get no second one; for example {"--block", "0"} gives in.wav
    // --plot out.png --block 0 -o out.wav.
    if (! extra.contains ("-o"))
        arguments.addArray ({ "-o", "out.wav" });

    return arguments;
}

// 16-bit, 4800 frames; the cases vary only the channel count and rate, e.g. three channels or 4000
// Hz, each of which must be refused.
void writeWav (const juce::File& file, int numChannels, double sampleRate)
{
    writeAudio (file, testTone (numChannels, 4800, sampleRate), sampleRate, 16);
}

// Each row's lambda runs inside the test's own scratch folder, so the cases share no files.
const ErrorCase errorCases[] = {
    { "MissingInput", [] (const ScratchFolder&) { return juce::StringArray { "missing.wav", "-o", "out.wav" }; },
      "missing.wav' does not exist", false },
    { "UnreadableInput", [] (const ScratchFolder& s) { writeWav (s / "locked.wav", 2, 48000.0); (s / "locked.wav").setReadOnly (true); ::chmod ((s / "locked.wav").getFullPathName().toRawUTF8(), 0); return juce::StringArray { "locked.wav", "-o", "out.wav" }; },
      "cannot read input file", true },
    { "UnknownFormat", [] (const ScratchFolder& s) { (s / "notes.wav").replaceWithText ("these are notes, not audio"); return juce::StringArray { "notes.wav", "-o", "out.wav" }; },
      "is not an audio file this program can read", false },
    { "ThreeChannels", [] (const ScratchFolder& s) { writeWav (s / "surround.wav", 3, 48000.0); return juce::StringArray { "surround.wav", "-o", "out.wav" }; },
      "has 3 channels; only mono and stereo are supported", false },
    { "SampleRateTooLow", [] (const ScratchFolder& s) { writeWav (s / "slow.wav", 1, 4000.0); return juce::StringArray { "slow.wav", "-o", "out.wav" }; },
      "has a sample rate of 4000 Hz", false },
    { "UnknownParameter", [] (const ScratchFolder& s) { return withValidInput (s, { "--set", "wobble=3" }); },
      "unknown parameter 'wobble' (the plug-in has: toy, bit, filter, input, mix, output)", false },
    { "ValueNotANumber", [] (const ScratchFolder& s) { return withValidInput (s, { "--set", "toy=abc" }); },
      "value 'abc' for Toy is not a number", false },
    { "TextAfterTheValue", [] (const ScratchFolder& s) { return withValidInput (s, { "--set", "toy=12abc" }); },
      "value '12abc' for Toy is not a number (or a number and its unit: %)", false },
    { "UnitOfAnotherParameter", [] (const ScratchFolder& s) { return withValidInput (s, { "--set", "filter=-3 dB" }); },
      "value '-3 dB' for Filter is not a number (or a number and its unit: Hz, k, kHz)", false },
    { "EmptyValue", [] (const ScratchFolder& s) { return withValidInput (s, { "--set", "filter=" }); },
      "value '' for Filter is not a number", false },
    { "OutputFolderMissing", [] (const ScratchFolder& s) { return withValidInput (s, { "-o", "nowhere/out.wav" }); },
      "its folder does not exist", false },
    { "OutputIsAFolder", [] (const ScratchFolder& s) { (s / "taken").createDirectory(); return withValidInput (s, { "-o", "taken" }); },
      "it is a directory", false },
    { "OutputFolderReadOnly", [] (const ScratchFolder& s) { (s / "sealed").createDirectory(); ::chmod ((s / "sealed").getFullPathName().toRawUTF8(), 0555); return withValidInput (s, { "-o", "sealed/out.wav" }); },
      "cannot write output file", true },
    { "PlotFolderMissing", [] (const ScratchFolder& s) { return withValidInput (s, { "--plot", "nowhere/out.png" }); },
      "cannot write plot", false },
    { "PluginMissing", [] (const ScratchFolder& s) { return withValidInput (s, { "--plugin", "absent.vst3" }); },
      "absent.vst3' does not exist", false },
    { "PluginDoesNotLoad", [] (const ScratchFolder& s) {
         // A Linux VST3 bundle layout; createDirectory on the parent makes the whole chain of
         // folders, so the bundle exists and the failure is in loading the library.
         const auto library = s / "Broken.vst3/Contents/x86_64-linux/Broken.so";
         library.getParentDirectory().createDirectory();
         // Text where a shared library should be: the plug-in is found, unlike PluginMissing, but
         // cannot load.
         library.replaceWithText ("not a shared library");
         return withValidInput (s, { "--plugin", "Broken.vst3" });
     },
      "cannot load plug-in", false },
    { "StateNotAState", [] (const ScratchFolder& s) { (s / "junk.state").replaceWithText ("junk"); return withValidInput (s, { "--state", "junk.state" }); }, "is not a saved plug-in state", false },
    { "BlockSizeZero", [] (const ScratchFolder& s) { return withValidInput (s, { "--block", "0" }); }, "--block must be a whole number from 1 to 65536, got '0'", false },
    { "BitsEight", [] (const ScratchFolder& s) { return withValidInput (s, { "--bits", "8" }); }, "--bits must be 16, 24 or 32, got '8'", false },
    { "UnknownOption", [] (const ScratchFolder& s) { return withValidInput (s, { "--louder" }); }, "unknown option --louder", false },
    { "OpusAtARateItCannotHold", [] (const ScratchFolder& s) { writeWav (s / "cd.wav", 2, 44100.0); return juce::StringArray { "cd.wav", "-o", "out.opus", "--rate", "44100" }; }, "--rate 44100: Opus output takes", false },
    { "UnknownOutputType", [] (const ScratchFolder& s) { return withValidInput (s, { "-o", "out.m4a" }); }, "cannot tell the output type of 'out.m4a'", false },
    { "FormatUnknown", [] (const ScratchFolder& s) { return withValidInput (s, { "--format", "m4a" }); }, "--format must be one of .wav, .flac, .aiff, .ogg, .opus, .mp3, got 'm4a'", false },
    { "FormatAgainstOutputName", [] (const ScratchFolder& s) { return withValidInput (s, { "--format", "flac" }); }, "--format flac does not match the output 'out.wav'", false },
    { "FlacBits32", [] (const ScratchFolder& s) { return withValidInput (s, { "-o", "out.flac", "--bits", "32" }); }, "--bits 32: FLAC output takes 16 or 24-bit samples", false },
    { "BitsForMp3", [] (const ScratchFolder& s) { return withValidInput (s, { "-o", "out.mp3", "--bits", "16" }); }, "--bits does not apply to MP3 output", false },
    { "DitherOnFloat", [] (const ScratchFolder& s) { return withValidInput (s, { "--dither" }); }, "--dither is for 16 and 24-bit integer output", false },
    { "QualityOnWav", [] (const ScratchFolder& s) { return withValidInput (s, { "--quality", "5" }); }, "--quality is for lossy output", false },
    { "QualityTooHigh", [] (const ScratchFolder& s) { return withValidInput (s, { "-o", "out.ogg", "--quality", "11" }); }, "--quality must be a number from 0 to 10, got '11'", false },
    { "JobsZero", [] (const ScratchFolder& s) { return withValidInput (s, { "-j", "0" }); }, "-j must be a whole number from 1 to 256, got '0'", false },
    { "SeveralInputsOneOutput", [] (const ScratchFolder& s) { return withValidInput (s, { "in.wav" }); }, "with several inputs, -o names a folder", false },
    { "OutputFolderMissingForSeveral", [] (const ScratchFolder& s) { writeWav (s / "b.wav", 1, 48000.0); return juce::StringArray { "b.wav", "b.wav", "-o", "nowhere/" }; }, "output folder", false },
};

// Empty: it exists only so TEST_P can take ErrorCase rows.
class RenderRefuses : public testing::TestWithParam<ErrorCase>
{
};

// Names the case in test output instead of dumping its bytes.
void PrintTo (const ErrorCase& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST_P (RenderRefuses, WithOneLineAndNoOutputFile)
{
    const auto& errorCase = GetParam();

    ScratchFolder scratch;
    // Setup first, then the snapshot, so only files the render itself creates count as new.
    const auto arguments = errorCase.prepare (scratch);
    const auto filesBefore = scratch.files();

    // Test runs as root (as in CI) drop to an unprivileged user for these cases.
    const juce::String user = errorCase.needsNonRoot && ::geteuid() == 0 ? "nobody" : "";

    // Only under root: the scratch folder goes to the chosen user so that user can work in it
    // while the permission bits still refuse it.
    if (user.isNotEmpty())
        scratch.giveTo (user);

    const auto result = render (arguments, scratch.folder, user);

    // Every case in the table must fail with exit code 1, not just any non-zero code.
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.err.startsWith ("plinker-render: error: ")) << result.err;
    EXPECT_TRUE (result.err.contains (errorCase.message)) << result.err;
    // After trimEnd no newline may remain, so the message is exactly one line; one trailing
    // newline is allowed.
    EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << result.err;
    // A refused run prints nothing on stdout, not even a partial progress line.
    EXPECT_EQ (result.out, "");

    // Nothing new anywhere: no output, no plot, no temporary file left behind.
    auto filesAfter = scratch.files();

    // scratch.files() does not reach into these folders, the only ones the cases write into, so
    // their files are searched recursively and added.
    for (const auto& subfolder : { "taken", "sealed", "nowhere" })
        filesAfter.addArray ((scratch / subfolder).findChildFiles (juce::File::findFiles, true));

    // Removing the snapshot leaves only files the render created; a subfolder's files are never in
    // the snapshot, so any of them counts.
    filesAfter.removeValuesIn (filesBefore);
    // gtest evaluates the streamed text only when the check fails, so filesAfter[0] is read only
    // when the array has an entry.
    EXPECT_TRUE (filesAfter.isEmpty()) << "left behind: " << filesAfter[0].getFullPathName();
}

// The name lambda gives each case a readable name, e.g.
// BadInput/RenderRefuses.WithOneLineAndNoOutputFile/MissingInput.
INSTANTIATE_TEST_SUITE_P (BadInput, RenderRefuses, testing::ValuesIn (errorCases),
                          [] (const testing::TestParamInfo<ErrorCase>& row) { return std::string (row.param.name); });

TEST (RenderArguments, BrokenUtf8IsShownByteForByte)
{
    // Only the working folder is needed: the run fails on its arguments before touching any file.
    ScratchFolder scratch;
    // The shell passes bytes as they are: octal 342 opens a three-byte character that never comes.
    const auto result = run ("/bin/sh", { "-c", "exec \"$0\" --bits \"$(printf '8\\342')\"", PLINKER_RENDER_PROGRAM }, scratch.folder);

    EXPECT_EQ (result.exitCode, 1);
    // Octal 342 is hex E2; the stray byte must come out as the four characters \xE2 after the 8,
    // keeping the message on one line of valid text.
    EXPECT_EQ (result.err.trimEnd(), "plinker-render: error: --bits must be 16, 24 or 32, got '8\\xE2'");
}
