// libFuzzer target for every reader of outside input. The first byte of an input picks
// the reader, the rest is what that reader is given:
//   0  a saved-state block for setStateInformation, then saved and restored again
//   1  text a user types into a host, for each parameter's text to value
//   2  raw floats a host may ask the value text of, NaN included
//   3  text typed into an editor value label
//   4  command-line arguments of plinker-render, separated by zero bytes, taken as bytes
//      as the program takes them: each must come back byte for byte as a file name
//      (text inputs are made whole UTF-8 characters first, as text fields and hosts
//      deliver them)
//   5  the bytes of an audio file plinker-render is asked to read (any type libsndfile
//      reads), its samples and metadata; its text tags are then written through TagLib
//      into a file of each type plinker-render writes
//   6  the bytes of a user preset file
//   7  the bytes of an audio file whose tags TagLib reads, as each type the renderer reads
//      tags from (WAV with INFO and ID3, AIFF, FLAC, Ogg Vorbis, Opus, MP3)
// Any broken expectation aborts, so that the fuzzer keeps the input.
//
// With PLINKER_FUZZ_READER=N in the environment every input goes to reader N, whatever its
// first byte: scripts/fuzz gives each reader a run of its own.
#include "ParameterText.h"
#include "PluginProcessor.h"
#include "RenderError.h"
#include "command/RenderOptions.h"
#include "editor/ValueLabelText.h"
#include "files/FileName.h"
#include "input/AudioMetadata.h"
#include "input/InputAudio.h"
#include "output/OutputFormat.h"
#include "output/TagWriter.h"
#include "presets/UserPresetFile.h"
#include "state/UntrustedText.h"

#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{
void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "broken expectation: %s\n", what);
        std::abort();
    }
}

juce::MemoryBlock savedState (KRPlinkerToyEffectAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Building a processor costs milliseconds, far more than the rest of an input, so two
// instances live for the whole run and start each input from the state a fresh one saves.
// The check that they are back to it keeps one input from leaking into the next.
KRPlinkerToyEffectAudioProcessor& freshInstance (int which)
{
    static KRPlinkerToyEffectAudioProcessor instances[2];
    static const auto freshState = savedState (instances[0]);

    auto& processor = instances[which];
    processor.setStateInformation (freshState.getData(), static_cast<int> (freshState.getSize()));
    require (savedState (processor) == freshState, "an instance returns to the fresh state");
    return processor;
}

void restoreSaveAndRestoreAgain (const uint8_t* data, size_t size)
{
    auto& processor = freshInstance (0);
    processor.setStateInformation (data, static_cast<int> (size));

    for (auto* parameter : processor.getParameters())
        require (std::isfinite (parameter->getValue()), "a restored parameter is finite");

    const auto first = savedState (processor);

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData(), static_cast<int> (first.getSize())))
        for (auto* child : xml->getChildIterator())
            if (processor.parameterState.getParameter (child->getStringAttribute ("id")) != nullptr)
                require (! std::isnan (child->getDoubleAttribute ("value")), "a saved parameter value is a number");

    // What one instance saved, another restores and saves alike: a project reopened.
    auto& reopened = freshInstance (1);
    reopened.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    const auto second = savedState (reopened);

    if (second != first)
        std::fprintf (stderr, "first save:  %s\nsecond save: %s\n", first.toString().toRawUTF8() + 8, second.toString().toRawUTF8() + 8);

    require (second == first, "restoring a saved state and saving again gives the same block");
}

void readHostText (const juce::String& text)
{
    static KRPlinkerToyEffectAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
    {
        const auto normalised = parameter->getValueForText (text);
        require (normalised >= 0.0f && normalised <= 1.0f, "typed text lands inside the range");
        require (parameter->getText (normalised, 1024).length() <= 5, "a shown value has at most five characters");
    }

    require (! std::isnan (ParameterText::textToNumber (text)), "text to number is never NaN");
    require (! std::isnan (ParameterText::textToFilter (text)), "text to filter is never NaN");
}

void showHostValues (const uint8_t* data, size_t size)
{
    using namespace ParameterText;

    for (size_t offset = 0; offset + sizeof (float) <= size; offset += sizeof (float))
    {
        float value;
        std::memcpy (&value, data + offset, sizeof (float));

        for (auto* toText : { percentToText, bitToText, filterToText, decibelsToText })
            toText (value, 1024);
    }
}

void readLabelText (const juce::String& text)
{
    const auto value = ValueLabelText::parseTyped (text);

    // The label hands the number to its control, which clamps it (NaN is turned away).
    if (std::isnan (value))
        return;

    ValueLabelText::percent (juce::jlimit (0.0, 100.0, value));
    ValueLabelText::frequency (juce::jlimit (100.0, 18000.0, value));
    ValueLabelText::decibels (juce::jlimit (-24.0, 24.0, value));
}

void parseRenderArguments (const uint8_t* data, size_t size)
{
    juce::StringArray arguments;
    const auto* text = reinterpret_cast<const char*> (data);

    for (size_t start = 0; start < size;)
    {
        const auto length = strnlen (text + start, size - start);
        const std::string bytes (text + start, length);
        const auto name = FileName::fromNative (bytes.c_str());
        require (FileName::native (name) == bytes, "a name comes back from juce::String byte for byte");

        const auto shown = FileName::shown (name.toStdString());
        require (juce::CharPointer_UTF8::isValidString (shown.data(), static_cast<int> (shown.size())), "a shown name is UTF-8");
        arguments.add (name);
        start += length + 1;
    }

    try
    {
        const auto options = RenderOptions::parse (arguments);
        options.outputFile();
    }
    catch (const RenderError&)
    {
    }
}

// A WAV written into memory through libsndfile's virtual I/O: where the fuzz target puts
// back what it read, as a render does.
class MemoryWav
{
public:
    explicit MemoryWav (int numChannels)
    {
        SF_INFO info {};
        info.samplerate = 48000;
        info.channels = numChannels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SF_VIRTUAL_IO io { length, seek, read, write, tell };
        handle.reset (sf_open_virtual (&io, SFM_WRITE, &info, this));
        require (handle != nullptr, "libsndfile writes a float WAV into memory");
    }

    SNDFILE* get() const { return handle.get(); }

private:
    static MemoryWav& of (void* user) { return *static_cast<MemoryWav*> (user); }
    static sf_count_t length (void* user) { return static_cast<sf_count_t> (of (user).bytes.size()); }
    static sf_count_t tell (void* user) { return of (user).position; }
    static sf_count_t read (void*, sf_count_t, void*) { return 0; }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& wav = of (user);
        wav.position = (whence == SEEK_CUR ? wav.position : whence == SEEK_END ? static_cast<sf_count_t> (wav.bytes.size())
                                                                               : 0)
            + offset;
        return wav.position;
    }

    static sf_count_t write (const void* data, sf_count_t count, void* user)
    {
        auto& wav = of (user);
        const auto end = static_cast<size_t> (wav.position + count);
        wav.bytes.resize (std::max (wav.bytes.size(), end));
        std::memcpy (wav.bytes.data() + wav.position, data, static_cast<size_t> (count));
        wav.position += count;
        return count;
    }

    std::vector<char> bytes;
    sf_count_t position = 0;
    SoundFileHandle handle; // closed first, while the bytes are still there
};

// A short file of each type plinker-render writes, made once through libsndfile with tags
// of its own: what the fuzzed tags are written into, as a render's output.
struct TagTarget
{
    const OutputFormat* format;
    juce::File file;
    juce::MemoryBlock bytes;
    std::vector<float> samples;
};

std::vector<float> decode (const juce::File& file)
{
    SF_INFO info {};
    SoundFileHandle handle (sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info));
    require (handle != nullptr, "libsndfile reads a file whose tags were written");
    std::vector<float> samples (static_cast<size_t> (info.frames * info.channels));
    samples.resize (static_cast<size_t> (sf_readf_float (handle.get(), samples.data(), info.frames) * info.channels));
    return samples;
}

class TagTargets
{
public:
    TagTargets()
    {
        folder.createDirectory();

        for (const auto* extension : { "wav", "flac", "aiff", "ogg", "opus", "mp3" })
        {
            TagTarget target { OutputFormat::forExtension (extension), folder.getChildFile (juce::String ("tagged.") + extension), {}, {} };
            SF_INFO info {};
            info.samplerate = 48000;
            info.channels = 1;
            info.format = target.format->soundFileFormat (16);

            {
                SoundFileHandle handle (sf_open (target.file.getFullPathName().toRawUTF8(), SFM_WRITE, &info));
                require (handle != nullptr, "libsndfile writes every type plinker-render writes");
                sf_set_string (handle.get(), SF_STR_TITLE, "title from libsndfile");
                sf_set_string (handle.get(), SF_STR_SOFTWARE, "software from libsndfile");
                std::vector<float> tone (4800);

                for (size_t i = 0; i < tone.size(); ++i)
                    tone[i] = 0.5f * std::sin (static_cast<float> (i) * 0.05f);

                sf_writef_float (handle.get(), tone.data(), static_cast<sf_count_t> (tone.size()));
            }

            require (target.file.loadFileAsData (target.bytes), "a libsndfile file reads back");
            target.samples = decode (target.file);
            targets.push_back (std::move (target));
        }
    }

    ~TagTargets() { folder.deleteRecursively(); }

    std::vector<TagTarget> targets;

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("plinker-fuzz-tags", "", false);
};

// Writes the tags over libsndfile's, as a render does once libsndfile has closed its output.
void writeTags (const TagWriter::Texts& texts)
{
    static TagTargets files;

    for (const auto& target : files.targets)
    {
        require (target.file.replaceWithData (target.bytes.getData(), target.bytes.getSize()), "a file to tag is written");
        const auto descriptor = ::open (target.file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
        require (descriptor >= 0, "the file to tag opens");
        const auto kept = TagWriter::write (descriptor, *target.format, texts);
        ::close (descriptor);
        require (kept.has_value(), "TagLib saves tags into a file libsndfile wrote");

        for (const auto& text : *kept)
            require (std::find (texts.begin(), texts.end(), text) != texts.end(), "only tags that were given are found");

        // Vorbis comments take any text under any of the names; ID3v2 reads a genre number as
        // a name of ID3v1's list.
        if (target.format->majorFormat == SF_FORMAT_FLAC || target.format->majorFormat == SF_FORMAT_OGG)
            require (kept->size() == texts.size(), "a Vorbis comment keeps every tag");

        require (decode (target.file) == target.samples, "writing tags leaves the audio as it was");
    }
}

void readAudioFile (const uint8_t* data, size_t size)
{
    try
    {
        // Read from memory through libsndfile's virtual I/O, as from a file.
        const auto input = InputAudio::openMemory (data, size, "fuzz input");
        constexpr int blockSize = 512;
        juce::AudioBuffer<float> buffer (input->getNumChannels(), blockSize);

        // Headers may promise far more audio than the input holds; read the start only.
        for (int block = 0; block < 64 && input->readNext (buffer, blockSize) > 0; ++block)
        {
        }

        // What a render would copy into its output.
        const auto metadata = input->getMetadata();

        for (const auto& cue : metadata.cues)
            require (std::strlen (cue.name) < sizeof (cue.name), "a cue name ends within its field");

        MemoryWav output (input->getNumChannels());
        metadata.writeTo (output.get(), true);
        std::vector<float> frames (static_cast<size_t> (blockSize * input->getNumChannels()));
        require (sf_writef_float (output.get(), frames.data(), blockSize) == blockSize, "a render's first block is written");

        if (! metadata.texts.empty())
            writeTags (metadata.texts);
    }
    catch (const RenderError&)
    {
    }
}
// Everything TagLib offers of a file's tags and audio properties, read through.
void readAllTags (TagLib::File& file)
{
    if (! file.isValid())
        return;

    for (const auto& property : file.properties())
        for (const auto& value : property.second)
            value.to8Bit (true);

    if (auto* tag = file.tag())
        tag->title().to8Bit (true);

    if (auto* properties = file.audioProperties())
        properties->lengthInMilliseconds();
}

void readTagsWithTagLib (const uint8_t* data, size_t size)
{
    const TagLib::ByteVector bytes (reinterpret_cast<const char*> (data), static_cast<unsigned int> (size));

    {
        TagLib::ByteVectorStream stream (bytes);
        TagLib::RIFF::WAV::File wav (&stream);
        readAllTags (wav);

        if (wav.isValid())
        {
            wav.InfoTag()->title();
            wav.ID3v2Tag()->frameList();
        }
    }
    {
        TagLib::ByteVectorStream stream (bytes);
        TagLib::RIFF::AIFF::File aiff (&stream);
        readAllTags (aiff);
    }
    {
        TagLib::ByteVectorStream stream (bytes);
        TagLib::FLAC::File flac (&stream, TagLib::ID3v2::FrameFactory::instance());
        readAllTags (flac);
    }
    {
        TagLib::ByteVectorStream stream (bytes);
        TagLib::Ogg::Vorbis::File vorbis (&stream);
        readAllTags (vorbis);
    }
    {
        TagLib::ByteVectorStream stream (bytes);
        TagLib::Ogg::Opus::File opus (&stream);
        readAllTags (opus);
    }
    {
        TagLib::ByteVectorStream stream (bytes);
        TagLib::MPEG::File mp3 (&stream, TagLib::ID3v2::FrameFactory::instance());
        readAllTags (mp3);
    }
}

void readPresetFile (const uint8_t* data, size_t size)
{
    const auto reading = UserPresetFile::read (data, size);
    require (reading.values.has_value() != reading.problem.isNotEmpty(), "a preset file gives values or a reason, not both");

    if (! reading.values)
        return;

    require (PresetValues::outOfRange (*reading.values).isEmpty(), "a preset's values lie inside their ranges");

    // What was read, written again, reads back the same.
    const auto again = UserPresetFile::write (*reading.values, reading.description);
    const auto reread = UserPresetFile::read (again.toRawUTF8(), again.getNumBytesAsUTF8());
    require (reread.values.has_value() && PresetValues::match (*reread.values, *reading.values), "a written preset reads back");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree needs a message manager. It stays until the process ends: shut
    // down from an exit handler, JUCE would free its own statics twice.
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    static const auto* onlyReader = std::getenv ("PLINKER_FUZZ_READER");
    const auto reader = onlyReader != nullptr ? std::atoi (onlyReader) : data[0];
    const auto* rest = data + 1;
    const auto restSize = size - 1;
    // Text as a text field or a host hands it over: whole characters only.
    const auto text = textFromUntrustedUTF8 (reinterpret_cast<const char*> (rest), static_cast<int> (restSize));

    switch (reader)
    {
        case 0: restoreSaveAndRestoreAgain (rest, restSize); break;
        case 1: readHostText (text); break;
        case 2: showHostValues (rest, restSize); break;
        case 3: readLabelText (text); break;
        case 4: parseRenderArguments (rest, restSize); break;
        case 5: readAudioFile (rest, restSize); break;
        case 6: readPresetFile (rest, restSize); break;
        case 7: readTagsWithTagLib (rest, restSize); break;
        default: break;
    }

    return 0;
}
