/*
 * Supports render tests by running the render and reference programs through the shell with their
 * output captured, making throwaway folders, writing and reading audio in JUCE formats, libsndfile
 * types and raw floats, and comparing buffers bit for bit. run builds one shell command line:
 * change into the folder, optionally drop to another user with setpriv, run the program, and send
 * stdout and stderr to files beside the folder, which it reads back and deletes. ScratchFolder
 * makes a unique temporary folder on construction and removes it with everything inside on
 * destruction; giveTo hands that folder to another user so run can work in it as that user.
 */
#include "RenderTestSupport.h"

#include "RawAudio.h"
#include "input/DemoSignal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

namespace RenderTest
{
namespace
{
juce::String shellQuoted (const juce::String& text)
{
    // Nothing inside single quotes is special to the shell, so each embedded quote becomes '\''
    // (close, escaped quote, reopen); for example it's becomes 'it'\''s'.
    return "'" + text.replace ("'", "'\\''") + "'";
}

juce::String groupOf (const juce::String& user)
{
    // The numeric group id as text, or an empty string when no such user exists.
    const auto* entry = ::getpwnam (user.toRawUTF8());
    return entry != nullptr ? juce::String (entry->pw_gid) : juce::String();
}
} // namespace

Result run (const juce::String& program, const juce::StringArray& arguments, const juce::File& directory, const juce::String& user)
{
    // The capture files sit beside the folder rather than in it, so they never appear among the
    // folder's files or outputs.
    const auto out = directory.getSiblingFile (directory.getFileName() + ".stdout");
    const auto err = directory.getSiblingFile (directory.getFileName() + ".stderr");

    auto command = "cd " + shellQuoted (directory.getFullPathName()) + " && ";

    // setpriv sets the real and effective user and group and drops supplementary groups before
    // starting the program, which only root may do.
    if (user.isNotEmpty())
        command << "setpriv --reuid=" << shellQuoted (user) << " --regid=" << shellQuoted (groupOf (user)) << " --clear-groups ";

    command << shellQuoted (program);

    for (const auto& argument : arguments)
        command << " " << shellQuoted (argument);

    // Standard input comes from /dev/null, so a program that tries to read input sees end of file
    // instead of waiting.
    command << " >" << shellQuoted (out.getFullPathName()) << " 2>" << shellQuoted (err.getFullPathName()) << " </dev/null";

    const auto status = std::system (command.toRawUTF8());
    // A program that did not exit normally, for example one killed by a signal, reports -1 as its
    // exit code.
    Result result { WIFEXITED (status) ? WEXITSTATUS (status) : -1, out.loadFileAsString(), err.loadFileAsString() };
    out.deleteFile();
    err.deleteFile();
    return result;
}

Result render (const juce::StringArray& arguments, const juce::File& directory, const juce::String& user)
{
    return run (PLINKER_RENDER_PROGRAM, arguments, directory, user);
}

Result reference (const juce::StringArray& arguments, const juce::File& directory)
{
    return run (PLINKER_REFERENCE_PROGRAM, arguments, directory);
}

namespace
{
// mkdtemp picks and creates the name in one step, so test processes running side by side
// never share a folder (a check for a free name followed by a create would race).
juce::File makeUniqueFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("plinker-render-test-XXXXXX").getFullPathName().toStdString();

    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable
    // std::string whose buffer then holds the new path; on failure the test is marked failed and
    // an empty File is returned.
    if (mkdtemp (pattern.data()) == nullptr)
    {
        ADD_FAILURE() << "cannot make a scratch folder from " << pattern << ": " << std::strerror (errno);
        return {};
    }

    return juce::File (pattern);
}
} // namespace

ScratchFolder::ScratchFolder()
    : folder (makeUniqueFolder())
{
}

ScratchFolder::~ScratchFolder()
{
    // Read-only contents are made writable first so the recursive delete can remove them.
    folder.setReadOnly (false, true);
    folder.deleteRecursively();
}

juce::Array<juce::File> ScratchFolder::files() const
{
    return folder.findChildFiles (juce::File::findFilesAndDirectories, false);
}

void ScratchFolder::giveTo (const juce::String& user) const
{
    const auto* entry = ::getpwnam (user.toRawUTF8());
    ASSERT_NE (entry, nullptr) << "no user " << user;

    // The recursive listing plus the folder itself covers every level; the assertion stops at the
    // first chown that fails.
    auto all = folder.findChildFiles (juce::File::findFilesAndDirectories, true);
    all.add (folder);

    for (const auto& file : all)
        ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), entry->pw_uid, entry->pw_gid), 0) << file.getFullPathName();
}

juce::AudioBuffer<float> demoAudio (int numSamples)
{
    // The demo is asked for 0.01 s more than needed so each channel holds at least numSamples
    // samples to copy; for example, 48000 samples at 48 kHz asks for 1.01 s.
    const auto demo = DemoSignal::make (static_cast<double> (numSamples) / DemoSignal::sampleRate + 0.01);
    juce::AudioBuffer<float> audio (DemoSignal::numChannels, numSamples);

    for (int channel = 0; channel < DemoSignal::numChannels; ++channel)
        audio.copyFrom (channel, 0, demo[static_cast<size_t> (channel)].data(), numSamples);

    return audio;
}

juce::AudioBuffer<float> testTone (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    // A fixed seed gives the same noise in every run, so files written by separate tests match.
    // Channel c gets a 220 + 110c Hz sine (220 Hz, then 330 Hz) at 0.5 plus noise within ±0.05,
    // peaking near 0.55.
    juce::Random random (42);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto time = i / sampleRate;
            const auto tone = 0.5 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * channel) * time);
            audio.setSample (channel, i, static_cast<float> (tone + 0.1 * (random.nextFloat() - 0.5f)));
        }

    return audio;
}

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
{
    std::unique_ptr<juce::AudioFormat> format;

    if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    // An existing file is removed first, because a JUCE file output stream writes after any old
    // content.
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (samples.getNumChannels()),
                                                                              bitsPerSample, {}, 0));
    jassert (writer != nullptr);
    // The writer owns the stream once it is created, so the unique_ptr gives it up; the writer
    // closes and finalises the file when it is destroyed at the end of the function.
    stream.release();
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

Audio readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    Audio audio;
    audio.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true);
    audio.sampleRate = reader->sampleRate;
    audio.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    audio.isFloat = reader->usesFloatingPointData;
    return audio;
}

void writeSoundFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int format)
{
    SF_INFO info {};
    info.samplerate = static_cast<int> (sampleRate);
    info.channels = samples.getNumChannels();
    info.format = format;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    ASSERT_NE (handle, nullptr) << sf_strerror (nullptr);
    const auto interleaved = RawAudio::interleave (samples);
    EXPECT_EQ (sf_writef_float (handle, interleaved.data(), samples.getNumSamples()), samples.getNumSamples());
    sf_close (handle);
}

SoundFileAudio readSoundFile (const juce::File& file)
{
    SF_INFO info {};
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

    if (handle == nullptr)
        return {};

    // Decoders of lossy types may deliver fewer frames than the header promised.
    std::vector<float> interleaved (static_cast<size_t> (info.frames * info.channels));
    // Only the got frames actually read become samples, so the buffer never carries zero padding.
    const auto got = sf_readf_float (handle, interleaved.data(), info.frames);
    sf_close (handle);

    SoundFileAudio audio;
    // deinterleave takes its length in bytes, not in samples.
    audio.samples = RawAudio::deinterleave (interleaved.data(), static_cast<size_t> (got * info.channels) * sizeof (float), info.channels);
    audio.sampleRate = info.samplerate;
    audio.format = info.format;
    return audio;
}

void writeRaw (const juce::File& file, const juce::AudioBuffer<float>& samples)
{
    const auto interleaved = RawAudio::interleave (samples);
    // Native float bytes with no header, exactly what readRaw reads back.
    file.replaceWithData (interleaved.data(), interleaved.size() * sizeof (float));
}

juce::AudioBuffer<float> readRaw (const juce::File& file, int numChannels)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return RawAudio::deinterleave (data.getData(), data.getSize(), numChannels);
}

juce::String compareExactly (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return "shape " + juce::String (actual.getNumChannels()) + "x" + juce::String (actual.getNumSamples()) + " instead of "
            + juce::String (expected.getNumChannels()) + "x" + juce::String (expected.getNumSamples());

    int differing = 0, first = -1;
    float largest = 0.0f;

    for (int channel = 0; channel < actual.getNumChannels(); ++channel)
        for (int i = 0; i < actual.getNumSamples(); ++i)
        {
            const auto a = actual.getSample (channel, i);
            const auto e = expected.getSample (channel, i);

            // Comparing bit patterns instead of using == counts +0 against -0 as a difference and
            // treats identical NaNs as equal.
            if (std::memcmp (&a, &e, sizeof (float)) != 0)
            {
                ++differing;
                // Channels are scanned one after another, so a later channel can hold an earlier
                // differing index; min keeps the lowest index across all channels.
                first = first < 0 ? i : std::min (first, i);
                largest = std::max (largest, std::abs (a - e));
            }
        }

    if (differing == 0)
        return {};

    return juce::String (differing) + " samples differ, first at " + juce::String (first) + ", by up to " + juce::String (largest);
}
} // namespace RenderTest
