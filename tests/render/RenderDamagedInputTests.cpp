// Damaged and hostile input files, each of a kind that once kept a reader busy for
// minutes, made it allocate what a chunk claimed or divide by zero. Each must end, well
// within the timeout below, in one clear error and no output, or in a render of the
// audio the file really holds: never a crash or a hang.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sndfile.h>
#include <unistd.h>

using namespace RenderTest;

namespace
{
void writeBigEndianChunk (juce::MemoryOutputStream& out, const char* name, const juce::MemoryBlock& body, int claimedSize = -1)
{
    out.write (name, 4);
    out.writeIntBigEndian (claimedSize >= 0 ? claimedSize : static_cast<int> (body.getSize()));
    out << body;
}

juce::MemoryBlock aiffComm (short bitsPerSample, int numFrames)
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (1); // channels
    comm.writeIntBigEndian (numFrames);
    comm.writeShortBigEndian (bitsPerSample);
    const unsigned char rate44100[] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    comm.write (rate44100, sizeof (rate44100));
    return comm.getMemoryBlock();
}

juce::MemoryBlock aiffSound (int numFrames)
{
    juce::MemoryOutputStream sound;
    sound.writeIntBigEndian (0); // offset
    sound.writeIntBigEndian (0); // block size
    sound.writeRepeatedByte (1, static_cast<size_t> (numFrames * 2));
    return sound.getMemoryBlock();
}

// An AIFF of 16 mono frames with `extra` written by the caller after the sound data.
void writeAiff (const juce::File& file, const std::function<void (juce::MemoryOutputStream&)>& extra)
{
    juce::MemoryOutputStream body;
    body.write ("AIFF", 4);
    writeBigEndianChunk (body, "COMM", aiffComm (16, 16));
    writeBigEndianChunk (body, "SSND", aiffSound (16));
    extra (body);

    juce::MemoryOutputStream aiff;
    writeBigEndianChunk (aiff, "FORM", body.getMemoryBlock());
    file.replaceWithData (aiff.getData(), aiff.getDataSize());
}

// A mono 16-bit WAV at 44.1 kHz: its chunks after the format chunk come from the caller.
void writeWav (const juce::File& file, const std::function<void (juce::MemoryOutputStream&)>& chunks)
{
    juce::MemoryOutputStream body;
    body.write ("WAVEfmt ", 8);
    body.writeInt (16);
    body.writeShort (1); // PCM
    body.writeShort (1); // channels
    body.writeInt (44100);
    body.writeInt (44100 * 2);
    body.writeShort (2); // bytes per frame
    body.writeShort (16);
    chunks (body);

    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (static_cast<int> (body.getDataSize()));
    wav << body.getMemoryBlock();
    file.replaceWithData (wav.getData(), wav.getDataSize());
}

void writeDataChunk (juce::MemoryOutputStream& wav, int numFrames, juce::uint32 claimedBytes)
{
    wav.write ("data", 4);
    wav.writeInt (static_cast<int> (claimedBytes));

    for (int i = 0; i < numFrames; ++i)
        wav.writeShort (static_cast<short> ((i * 97) % 20000 - 10000));
}

// A second of stereo test tone, as libsndfile writes it whole.
void writeWhole (const juce::File& file, int format, double sampleRate)
{
    writeSoundFile (file, testTone (2, static_cast<int> (sampleRate), sampleRate), sampleRate, format);
}

// The first half of a file: what an interrupted copy leaves.
void copyFirstHalf (const juce::File& whole, const juce::File& half)
{
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);
    half.replaceWithData (bytes.getData(), bytes.getSize() / 2);
}

void writeFirstHalf (const juce::File& file, int format, double sampleRate)
{
    const auto whole = file.getSiblingFile ("whole" + file.getFileExtension());
    writeWhole (whole, format, sampleRate);
    copyFirstHalf (whole, file);
    whole.deleteFile();
}

struct DamagedCase
{
    const char* name;
    const char* fileName;
    std::function<void (const juce::File&)> make;
    const char* error;     // the error's text, or
    int minimumLength = 0; // for a render: the fewest samples the output may have
    int maximumLength = 0; // and the most
    bool cutShort = false; // the render warns that the input ends before its header says
};

const DamagedCase damagedCases[] = {
    // The cue chunk claims 2.5 GB of a 110-byte file (and there is no sound data).
    { "HugeCueChunk", "cues.wav", [] (const juce::File& f) { writeWav (f, [] (auto& wav) { wav.write ("cue ", 4); wav.writeInt (static_cast<int> (0x95959595u)); wav.writeRepeatedByte (0x95, 64); }); },
      "is not an audio file this program can read (libsndfile: Error in WAV file. No 'data' chunk marker" },
    // A second COMM chunk, after the sound data, makes the samples zero bits wide.
    { "ZeroBitSamples", "narrow.aiff", [] (const juce::File& f) { writeAiff (f, [] (auto& aiff) { writeBigEndianChunk (aiff, "COMM", aiffComm (0, 16)); }); },
      "(libsndfile: File contains data in an unimplemented format" },
    // MARK and COMT chunks that claim 65,535 entries in two bytes.
    { "AiffMarkerCount", "marks.aiff", [] (const juce::File& f) { writeAiff (f, [] (auto& aiff) { aiff.write ("MARK", 4); aiff.writeIntBigEndian (2); aiff.writeShortBigEndian (-1); }); },
      nullptr, 16, 16 },
    { "AiffCommentCount", "comments.aiff", [] (const juce::File& f) { writeAiff (f, [] (auto& aiff) { aiff.write ("COMT", 4); aiff.writeIntBigEndian (2); aiff.writeShortBigEndian (-1); }); },
      nullptr, 16, 16 },
    // An INST chunk that claims nearly 4 GB.
    { "AiffHugeInstrumentChunk", "inst.aiff", [] (const juce::File& f) { writeAiff (f, [] (auto& aiff) { aiff.write ("INST", 4); aiff.writeIntBigEndian (-16); aiff.writeRepeatedByte (0, 20); }); },
      nullptr, 16, 16 },
    // Sound data cut short of what its chunk claims: 1000 frames of a promised 48,000, or of 4 GB.
    { "TruncatedWav", "short.wav", [] (const juce::File& f) { writeWav (f, [] (auto& wav) { writeDataChunk (wav, 1000, 96000); }); }, nullptr, 1000, 1000, true },
    { "WavDataClaims4GB", "claims.wav", [] (const juce::File& f) { writeWav (f, [] (auto& wav) { writeDataChunk (wav, 1000, 0xfffffff0u); }); }, nullptr, 1000, 1000, true },
    // Compressed files cut in half: the decoders stop where the data does.
    { "TruncatedFlac", "half.flac", [] (const juce::File& f) { writeFirstHalf (f, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100.0); }, nullptr, 4096, 44100, true },
    { "TruncatedMp3", "half.mp3", [] (const juce::File& f) { writeFirstHalf (f, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100.0); }, nullptr, 4096, 44100, true },
    { "TruncatedOpus", "half.opus", [] (const juce::File& f) { writeFirstHalf (f, SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000.0); }, nullptr, 4096, 48000, true },
    { "TruncatedOggVorbis", "half.ogg", [] (const juce::File& f) { writeFirstHalf (f, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100.0); }, nullptr, 4096, 44100, true },
};

class RenderDamaged : public testing::TestWithParam<DamagedCase>
{
};

// Names the case in test output instead of dumping its bytes.
void PrintTo (const DamagedCase& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST_P (RenderDamaged, EndsInAClearErrorOrARenderOfWhatIsThere)
{
    const auto& row = GetParam();
    ScratchFolder scratch;
    row.make (scratch / row.fileName);

    // A hang fails here, at the limit, instead of at the test's own timeout.
    const auto result = run ("/usr/bin/timeout", { "60", PLINKER_RENDER_PROGRAM, row.fileName, "-o", "out.wav" }, scratch.folder);
    ASSERT_NE (result.exitCode, 124) << "still reading after a minute";

    if (row.error != nullptr)
    {
        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.err.startsWith ("plinker-render: error: ")) << result.err;
        EXPECT_TRUE (result.err.contains (row.error)) << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << result.err;
        EXPECT_FALSE ((scratch / "out.wav").exists());
        EXPECT_EQ (scratch.files().size(), 1) << "left something behind";
        return;
    }

    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto output = readAudio (scratch / "out.wav");
    EXPECT_GE (output.samples.getNumSamples(), row.minimumLength);
    EXPECT_LE (output.samples.getNumSamples(), row.maximumLength);

    if (row.cutShort)
    {
        EXPECT_TRUE (result.err.startsWith ("plinker-render: warning: '" + (scratch / row.fileName).getFullPathName() + "'")) << result.err;
        EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << result.err;
    }
    else
    {
        EXPECT_EQ (result.err, "");
    }

    for (int channel = 0; channel < output.samples.getNumChannels(); ++channel)
    {
        const auto* samples = output.samples.getReadPointer (channel);
        EXPECT_TRUE (std::all_of (samples, samples + output.samples.getNumSamples(), [] (float s) { return std::isfinite (s); }));
    }
}

INSTANTIATE_TEST_SUITE_P (Files, RenderDamaged, testing::ValuesIn (damagedCases),
                          [] (const testing::TestParamInfo<DamagedCase>& row) { return std::string (row.param.name); });

// 292 bytes whose LIST/INFO sub-chunk claims 0xFFFFFFF8 bytes: unpatched libsndfile wraps
// its count there and reads the same sub-chunk forever, inside sf_open
// (third_party-patches/libsndfile-chunk-sizes.patch). The same file is a fuzz seed,
// tests/fuzz/corpus/audio-wav-info-size-wraps.
TEST (RenderHostileInput, InfoSubChunkOfNearly4GBRendersTheAudioAtOnce)
{
    ScratchFolder scratch;
    writeWav (scratch / "wraps.wav", [] (auto& wav) {
        wav.write ("LIST", 4);
        wav.writeInt (36);
        wav.write ("INFOISFT", 8);
        wav.writeInt (8);
        wav.write ("plinker", 8);
        wav.write ("IXYZ", 4);
        wav.writeInt (static_cast<int> (0xfffffff8u));
        wav.writeRepeatedByte (0, 8);
        writeDataChunk (wav, 102, 204);
    });
    ASSERT_EQ ((scratch / "wraps.wav").getSize(), 292);

    const auto result = run ("/usr/bin/timeout", { "10", PLINKER_RENDER_PROGRAM, "wraps.wav", "-o", "out.wav" }, scratch.folder);
    ASSERT_NE (result.exitCode, 124) << "plinker-render still opening a 292-byte file after 10 seconds: libsndfile loops on its LIST/INFO chunk";
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (readAudio (scratch / "out.wav").samples.getNumSamples(), 102);
}

namespace
{
struct LongFileCase
{
    const char* name;
    const char* fileName;
    std::function<void (juce::MemoryOutputStream&)> write; // the first bytes: 102 frames, then the chunk
};

void writeFrames (juce::MemoryOutputStream& out, bool bigEndian)
{
    for (int i = 0; i < 102; ++i)
    {
        const auto sample = static_cast<short> ((i * 97) % 20000 - 10000);
        bigEndian ? out.writeShortBigEndian (sample) : out.writeShort (sample);
    }
}

void writeWavFormat (juce::MemoryOutputStream& out)
{
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort (1); // mono
    out.writeInt (44100);
    out.writeInt (88200);
    out.writeShort (2);
    out.writeShort (16);
}

// Each file goes on past 4 GiB (unwritten, so taking no disk space) after a chunk that
// claims nearly 4 GiB: there a chunk loop that ends only on sizes beyond the file's length
// let a skip of 2^31 or more go backwards, onto the same chunk, for ever.
const LongFileCase longFileCases[] = {
    { "WavJunk", "long.wav", [] (auto& out) {
         out.write ("RIFF", 4);
         out.writeInt (-16);
         out.write ("WAVE", 4);
         writeWavFormat (out);
         out.write ("data", 4);
         out.writeInt (204);
         writeFrames (out, false);
         out.write ("JUNK", 4);
         out.writeInt (static_cast<int> (0xfffffff8u));
     } },
    { "Rf64Junk", "long.rf64", [] (auto& out) {
         out.write ("RF64", 4);
         out.writeInt (-1);
         out.write ("WAVEds64", 8);
         out.writeInt (28);
         out.writeInt64 (0x100001000 - 8); // RIFF size
         out.writeInt64 (204);             // data size
         out.writeInt64 (102);             // frames
         out.writeInt (0);                 // table length
         writeWavFormat (out);
         out.write ("data", 4);
         out.writeInt (-1);
         writeFrames (out, false);
         out.write ("JUNK", 4);
         out.writeInt (static_cast<int> (0xfffffff8u));
     } },
    { "AiffVersion", "long.aiff", [] (auto& out) {
         out.write ("FORM", 4);
         out.writeIntBigEndian (-16);
         out.write ("AIFF", 4);
         writeBigEndianChunk (out, "COMM", aiffComm (16, 102));
         out.write ("SSND", 4);
         out.writeIntBigEndian (8 + 204);
         out.writeIntBigEndian (0); // offset
         out.writeIntBigEndian (0); // block size
         writeFrames (out, true);
         out.write ("FVER", 4);
         out.writeIntBigEndian (static_cast<int> (0xfffffff8u));
     } },
    // Two free chunks: the second's skip of 0xfffffe00 bytes lands on the first.
    { "CafFree", "long.caf", [] (auto& out) {
         out.write ("caff", 4);
         out.writeShortBigEndian (1);
         out.writeShortBigEndian (0);
         out.write ("desc", 4);
         out.writeInt64BigEndian (32);
         out.writeDoubleBigEndian (44100.0);
         out.write ("lpcm", 4);
         for (const int field : { 2, 2, 1, 1, 16 }) // little-endian integers; bytes, frames a packet; channels; bits
             out.writeIntBigEndian (field);
         out.write ("data", 4);
         out.writeInt64BigEndian (4 + 204);
         out.writeIntBigEndian (0); // edit count
         writeFrames (out, false);
         out.write ("free", 4);
         out.writeInt64BigEndian (488);
         out.writeRepeatedByte (0, 488);
         out.write ("free", 4);
         out.writeInt64BigEndian (0xfffffe00);
     } },
};

class RenderLongFile : public testing::TestWithParam<LongFileCase>
{
};
} // namespace

TEST_P (RenderLongFile, AChunkOfNearly4GBPast4GBRendersTheAudioAtOnce)
{
    const auto& row = GetParam();
    ScratchFolder scratch;
    juce::MemoryOutputStream start;
    row.write (start);
    const auto file = scratch / row.fileName;
    ASSERT_TRUE (file.replaceWithData (start.getData(), start.getDataSize()));
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 0x100001000), 0) << "no sparse file of 4 GiB here";

    const auto result = run ("/usr/bin/timeout", { "20", PLINKER_RENDER_PROGRAM, row.fileName, "-o", "out.wav" }, scratch.folder);
    ASSERT_NE (result.exitCode, 124) << "plinker-render still opening " << row.fileName << " after 20 seconds";
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (readAudio (scratch / "out.wav").samples.getNumSamples(), 102);
}

INSTANTIATE_TEST_SUITE_P (Files, RenderLongFile, testing::ValuesIn (longFileCases),
                          [] (const testing::TestParamInfo<LongFileCase>& row) { return std::string (row.param.name); });

namespace
{
// A type that states its length in its header or, for Ogg, marks where its stream ends.
struct StatedLengthCase
{
    const char* name;
    const char* extension;
    int format;
    double sampleRate;
    bool vbri = false; // the MP3's Info header made a VBRI header, as Fraunhofer's encoders write
};

// Turns the Info header in the first frame of an MP3 libsndfile wrote into a VBRI header
// stating the same stream size.
void makeVbri (const juce::File& mp3)
{
    juce::MemoryBlock bytes;
    mp3.loadFileAsData (bytes);
    auto* data = static_cast<unsigned char*> (bytes.getData());
    size_t frameStart = 0;

    while (frameStart + 1 < bytes.getSize() && ! (data[frameStart] == 0xff && (data[frameStart + 1] & 0xe0) == 0xe0))
        ++frameStart;

    size_t tag = frameStart;

    while (tag + 4 < bytes.getSize() && std::memcmp (data + tag, "Info", 4) != 0 && std::memcmp (data + tag, "Xing", 4) != 0)
        ++tag;

    ASSERT_LE (tag + 120, bytes.getSize()) << "no Info header";
    std::memset (data + tag, 0, 120);

    juce::MemoryOutputStream vbri;
    vbri.write ("VBRI", 4);
    vbri.writeShortBigEndian (1);    // version
    vbri.writeShortBigEndian (1105); // delay
    vbri.writeShortBigEndian (75);   // quality
    vbri.writeIntBigEndian (static_cast<int> (bytes.getSize() - frameStart));
    vbri.writeIntBigEndian (0); // frames: not used here
    std::memcpy (data + frameStart + 36, vbri.getData(), vbri.getDataSize());
    mp3.replaceWithData (bytes.getData(), bytes.getSize());
}

const StatedLengthCase statedLengthCases[] = {
    { "Wav", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100.0 },
    { "WavFloat", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000.0 },
    { "Rf64", "wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 48000.0 },
    { "Aiff", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100.0 },
    { "Flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100.0 },
    { "Mp3", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100.0 },
    { "Mp3Vbri", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100.0, true },
    { "OggVorbis", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100.0 },
    { "Opus", "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000.0 },
};

class RenderCutShort : public testing::TestWithParam<StatedLengthCase>
{
};

void PrintTo (const StatedLengthCase& row, std::ostream* out)
{
    *out << row.name;
}
} // namespace

TEST_P (RenderCutShort, WarnsOnceWhereTheWholeFileRendersSilently)
{
    const auto& row = GetParam();
    ScratchFolder scratch;
    const auto whole = scratch / (juce::String ("whole.") + row.extension);
    const auto half = scratch / (juce::String ("half.") + row.extension);
    writeWhole (whole, row.format, row.sampleRate);

    if (row.vbri)
        makeVbri (whole);

    copyFirstHalf (whole, half);

    const auto wholeResult = render ({ whole.getFileName(), "-o", "whole-out.wav" }, scratch.folder);
    ASSERT_EQ (wholeResult.exitCode, 0) << wholeResult.err;
    EXPECT_EQ (wholeResult.err, "");

    const auto halfResult = render ({ half.getFileName(), "-o", "half-out.wav" }, scratch.folder);
    ASSERT_EQ (halfResult.exitCode, 0) << halfResult.err;
    const auto lines = juce::StringArray::fromLines (halfResult.err.trimEnd());
    ASSERT_EQ (lines.size(), 1) << halfResult.err;
    EXPECT_TRUE (lines[0].startsWith ("plinker-render: warning: '" + half.getFullPathName() + "' ")) << lines[0];

    // It says how much of the input there was, which is all the output has.
    const auto length = readAudio (scratch / "half-out.wav").samples.getNumSamples();
    EXPECT_GT (length, 0);
    EXPECT_LT (length, static_cast<int> (row.sampleRate));
    EXPECT_TRUE (lines[0].contains (" after " + juce::String (length) + " ")) << lines[0] << " (output: " << length << " samples)";
}

INSTANTIATE_TEST_SUITE_P (Types, RenderCutShort, testing::ValuesIn (statedLengthCases),
                          [] (const testing::TestParamInfo<StatedLengthCase>& row) { return std::string (row.param.name); });

// A WAV written into a pipe (by sox or ffmpeg) cannot go back to fill in its sizes: the
// largest size stands for "until the file ends", which is no promise the file breaks.
TEST (RenderDamagedInput, AStreamedWavOfUnknownLengthIsNoShortfall)
{
    ScratchFolder scratch;
    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (-1);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);   // PCM
    wav.writeShort (1);   // mono
    wav.writeInt (44100); // rate
    wav.writeInt (88200); // bytes per second
    wav.writeShort (2);   // bytes per frame
    wav.writeShort (16);  // bits
    wav.write ("data", 4);
    wav.writeInt (-1);

    for (int i = 0; i < 8000; ++i)
        wav.writeShort (static_cast<short> (8000.0 * std::sin (i * 0.05)));

    (scratch / "streamed.wav").replaceWithData (wav.getData(), wav.getDataSize());

    for (const auto& command : { juce::String ("exec \"$0\" streamed.wav -o out.wav"), juce::String ("cat streamed.wav | exec \"$0\" - -o out.wav") })
    {
        SCOPED_TRACE (command);
        (scratch / "out.wav").deleteFile();
        const auto result = run ("/bin/sh", { "-c", command, PLINKER_RENDER_PROGRAM }, scratch.folder);
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (result.err, "");
        EXPECT_EQ (readAudio (scratch / "out.wav").samples.getNumSamples(), 8000);
    }
}
