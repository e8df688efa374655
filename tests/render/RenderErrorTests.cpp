// Every kind of bad input ends with one clear line on stderr, a non-zero exit and no
// output file, finished or partial.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace RenderTest;

namespace
{
struct ErrorCase
{
    const char* name;
    std::function<juce::StringArray (const ScratchFolder&)> prepare; // returns the arguments
    const char* message;
    bool needsNonRoot = false; // root reads and writes through missing permissions: run as nobody
};

// A valid input, the outputs under test, then the case's own arguments.
juce::StringArray withValidInput (const ScratchFolder& scratch, const juce::StringArray& extra)
{
    writeAudio (scratch / "in.wav", testTone (2, 4800, 48000.0), 48000.0, 24);
    juce::StringArray arguments { "in.wav", "-o", "out.wav", "--plot", "out.png" };
    arguments.addArray (extra);
    return arguments;
}

void writeWav (const juce::File& file, int numChannels, double sampleRate)
{
    writeAudio (file, testTone (numChannels, 4800, sampleRate), sampleRate, 16);
}

// An AIFF whose second COMM chunk, after the sound data, makes its samples zero bits wide.
void writeAiffWithZeroBitSamples (const juce::File& file)
{
    juce::MemoryOutputStream body;
    const auto writeComm = [&body] (short bitsPerSample) {
        body.write ("COMM", 4);
        body.writeIntBigEndian (18);
        body.writeShortBigEndian (1); // channels
        body.writeIntBigEndian (16);  // frames
        body.writeShortBigEndian (bitsPerSample);
        const unsigned char rate44100[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        body.write (rate44100, sizeof (rate44100));
    };

    body.write ("AIFF", 4);
    writeComm (16);
    body.write ("SSND", 4);
    body.writeIntBigEndian (8 + 32);
    body.writeIntBigEndian (0); // offset
    body.writeIntBigEndian (0); // block size
    body.writeRepeatedByte (1, 32);
    writeComm (0);

    juce::MemoryOutputStream aiff;
    aiff.write ("FORM", 4);
    aiff.writeIntBigEndian (static_cast<int> (body.getDataSize()));
    aiff << body.getMemoryBlock();
    file.replaceWithData (aiff.getData(), aiff.getDataSize());
}

// A WAV whose cue chunk claims 2.5 GB: JUCE's reader would allocate and walk all of it.
void writeWavWithHugeCueChunk (const juce::File& file)
{
    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (4 + 24 + 8 + 64);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1); // PCM
    wav.writeShort (1); // channels
    wav.writeInt (44100);
    wav.writeInt (44100 * 2);
    wav.writeShort (2); // bytes per frame
    wav.writeShort (16);
    wav.write ("cue ", 4);
    wav.writeInt (static_cast<int> (0x95959595u));
    wav.writeRepeatedByte (0x95, 64);
    file.replaceWithData (wav.getData(), wav.getDataSize());
}

const ErrorCase errorCases[] = {
    { "MissingInput", [] (const ScratchFolder&) { return juce::StringArray { "missing.wav", "-o", "out.wav" }; },
      "missing.wav' does not exist", false },
    { "UnreadableInput", [] (const ScratchFolder& s) { writeWav (s / "locked.wav", 2, 48000.0); (s / "locked.wav").setReadOnly (true); ::chmod ((s / "locked.wav").getFullPathName().toRawUTF8(), 0); return juce::StringArray { "locked.wav", "-o", "out.wav" }; },
      "cannot read input file", true },
    { "UnknownFormat", [] (const ScratchFolder& s) { (s / "notes.wav").replaceWithText ("these are notes, not audio"); return juce::StringArray { "notes.wav", "-o", "out.wav" }; },
      "is not a WAV or AIFF file", false },
    { "ThreeChannels", [] (const ScratchFolder& s) { writeWav (s / "surround.wav", 3, 48000.0); return juce::StringArray { "surround.wav", "-o", "out.wav" }; },
      "has 3 channels; only mono and stereo are supported", false },
    { "ZeroBitSamples", [] (const ScratchFolder& s) { writeAiffWithZeroBitSamples (s / "narrow.aiff"); return juce::StringArray { "narrow.aiff", "-o", "out.wav" }; },
      "has 0-bit samples; 8, 16, 24 and 32-bit samples are supported", false },
    { "HugeCueChunk", [] (const ScratchFolder& s) { writeWavWithHugeCueChunk (s / "cues.wav"); return juce::StringArray { "cues.wav", "-o", "out.wav" }; },
      "is damaged: its 'cue ' chunk claims more bytes than the whole file holds", false },
    { "SampleRateTooLow", [] (const ScratchFolder& s) { writeWav (s / "slow.wav", 1, 4000.0); return juce::StringArray { "slow.wav", "-o", "out.wav" }; },
      "has a sample rate of 4000 Hz", false },
    { "UnknownParameter", [] (const ScratchFolder& s) { return withValidInput (s, { "--set", "wobble=3" }); },
      "unknown parameter 'wobble' (the plug-in has: toy, bit, filter, input, mix, output)", false },
    { "ValueNotANumber", [] (const ScratchFolder& s) { return withValidInput (s, { "--set", "toy=abc" }); },
      "value 'abc' for Toy is not a number", false },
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
         const auto library = s / "Broken.vst3/Contents/x86_64-linux/Broken.so";
         library.getParentDirectory().createDirectory();
         library.replaceWithText ("not a shared library");
         return withValidInput (s, { "--plugin", "Broken.vst3" });
     },
      "cannot load plug-in", false },
    { "StateNotAState", [] (const ScratchFolder& s) { (s / "junk.state").replaceWithText ("junk"); return withValidInput (s, { "--state", "junk.state" }); }, "is not a saved plug-in state", false },
    { "BlockSizeZero", [] (const ScratchFolder& s) { return withValidInput (s, { "--block", "0" }); }, "--block must be a whole number from 1 to 65536, got '0'", false },
    { "BitsEight", [] (const ScratchFolder& s) { return withValidInput (s, { "--bits", "8" }); }, "--bits must be 16, 24 or 32, got '8'", false },
    { "UnknownOption", [] (const ScratchFolder& s) { return withValidInput (s, { "--louder" }); }, "unknown option --louder", false },
};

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
    const auto arguments = errorCase.prepare (scratch);
    const auto filesBefore = scratch.files();

    // Test runs as root (as in CI) drop to an unprivileged user for these cases.
    const juce::String user = errorCase.needsNonRoot && ::geteuid() == 0 ? "nobody" : "";

    if (user.isNotEmpty())
        scratch.giveTo (user);

    const auto result = render (arguments, scratch.folder, user);

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.err.startsWith ("plinker-render: error: ")) << result.err;
    EXPECT_TRUE (result.err.contains (errorCase.message)) << result.err;
    EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << result.err;
    EXPECT_EQ (result.out, "");

    // Nothing new anywhere: no output, no plot, no temporary file left behind.
    auto filesAfter = scratch.files();

    for (const auto& subfolder : { "taken", "sealed", "nowhere" })
        filesAfter.addArray ((scratch / subfolder).findChildFiles (juce::File::findFiles, true));

    filesAfter.removeValuesIn (filesBefore);
    EXPECT_TRUE (filesAfter.isEmpty()) << "left behind: " << filesAfter[0].getFullPathName();
}

INSTANTIATE_TEST_SUITE_P (BadInput, RenderRefuses, testing::ValuesIn (errorCases),
                          [] (const testing::TestParamInfo<ErrorCase>& row) { return std::string (row.param.name); });

TEST (RenderArguments, BrokenUtf8BecomesReplacementCharacters)
{
    ScratchFolder scratch;
    // The shell passes bytes as they are: octal 342 opens a three-byte character that never comes.
    const auto result = run ("/bin/sh", { "-c", "exec \"$0\" --bits \"$(printf '8\\342')\"", PLINKER_RENDER_PROGRAM }, scratch.folder);

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (result.err.trimEnd(), juce::String::fromUTF8 ("plinker-render: error: --bits must be 16, 24 or 32, got '8\xef\xbf\xbd'"));
}
