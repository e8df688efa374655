#include "output/AudioFileWriter.h"

#include "RenderError.h"
#include "input/TagFields.h"
#include "output/TagWriter.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace
{
// Rounds to the nearest step of the given depth and places the result in the top bits
// of an int, the form libsndfile takes integers in. Full scale is 2^(bits-1), clipped.
int toInteger (double steps, int bitsPerSample)
{
    const auto scale = static_cast<double> (1 << (bitsPerSample - 1));
    const auto clipped = juce::jlimit (-scale, scale - 1.0, std::round (steps));
    return static_cast<int> (static_cast<juce::uint32> (static_cast<int> (clipped)) << (32 - bitsPerSample));
}

std::string describe (double sampleRate, int numChannels)
{
    return juce::String (sampleRate, 0).toStdString() + " Hz " + (numChannels == 1 ? "mono" : "stereo");
}
} // namespace

AudioFileWriter::AudioFileWriter (const juce::File& target, const OutputSettings& outputSettings, double sampleRate, int channels, juce::int64 expectedLength,
                                  const AudioMetadata& metadata, bool toStandardOutput)
    : file (target, "output file", toStandardOutput ? PendingFile::Destination::standardOutput : PendingFile::Destination::target),
      settings (outputSettings),
      numChannels (channels)
{
    const auto& format = *settings.format;
    SF_INFO info {};
    info.samplerate = static_cast<int> (std::lround (sampleRate));
    info.channels = numChannels;
    info.format = format.soundFileFormat (settings.bitsPerSample);

    const auto refusal = [&] (const std::string& reason) {
        return RenderError ("cannot write " + std::string (format.name) + " file '" + target.getFullPathName().toStdString() + "' at "
                            + describe (sampleRate, numChannels) + ": " + reason);
    };

    // WAV and AIFF count their bytes in 32 bits; RF64 is WAV with 64-bit sizes.
    const auto dataBytes = expectedLength * numChannels * (settings.bitsPerSample / 8);
    const auto fitsIn32Bits = dataBytes < 0xffff0000ll;

    if (! fitsIn32Bits && format.majorFormat == SF_FORMAT_WAV)
        info.format = (info.format & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_RF64;

    if (! fitsIn32Bits && format.majorFormat == SF_FORMAT_AIFF)
        throw refusal ("the audio needs more than the 4 GB an AIFF file holds (write .wav, which becomes RF64, or .flac)");

    if (! sf_format_check (&info))
        throw refusal ("libsndfile does not write that combination");

    {
        const std::lock_guard<std::mutex> lock (soundFileOpening());
        handle.reset (sf_open_fd (file.releaseDescriptor(), SFM_WRITE, &info, SF_TRUE));

        if (handle == nullptr)
            throw refusal ("libsndfile: " + soundFileError (nullptr));
    }

    // libsndfile's PEAK chunk carries the time of writing: without it the same render
    // gives the same bytes.
    sf_command (handle.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    if (format.isLossy())
    {
        // MP3 at a variable bit rate, as LAME's own presets: the quality decides.
        if (format.majorFormat == SF_FORMAT_MPEG)
        {
            int mode = SF_BITRATE_MODE_VARIABLE;
            sf_command (handle.get(), SFC_SET_BITRATE_MODE, &mode, sizeof (mode));
        }

        auto level = format.compressionLevel (settings.quality);
        sf_command (handle.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof (level));
    }

    // TagLib writes the text tags again, in full, and the pictures, once the file is closed;
    // it reads no RF64, where libsndfile's stay. A WAV gets none from libsndfile: its LIST
    // chunk would sit before the audio, and TagLib would move all of the audio to take it out.
    auto throughSoundFile = metadata;

    if (fitsIn32Bits)
    {
        textTags = metadata.texts;
        pictures = metadata.pictures;
    }

    if (fitsIn32Bits && format.majorFormat == SF_FORMAT_WAV)
        throughSoundFile.texts.clear();

    // Where libsndfile writes text into chunks of no stated encoding, only what every reader
    // shows the same: exiftool reads AIFF's NAME and AUTH as Mac Roman, mediainfo as Latin-1,
    // so those get ASCII only; RIFF INFO gets Latin-1. The ID3v2 chunk holds the full text.
    if (format.majorFormat == SF_FORMAT_AIFF || (! fitsIn32Bits && format.majorFormat == SF_FORMAT_WAV))
        throughSoundFile.texts = TagFields::forChunksWithoutEncoding (metadata.texts, format.majorFormat == SF_FORMAT_AIFF);

    // libsndfile's RF64 writer keeps no loops or cues.
    kept = throughSoundFile.writeTo (handle.get(), format.holdsSamplerChunks && fitsIn32Bits);
    inputMetadata = metadata.describe();
    listDropped();
}

void AudioFileWriter::listDropped()
{
    dropped.clear();

    for (const auto& name : inputMetadata)
        if (std::find (kept.begin(), kept.end(), name) == kept.end())
            dropped.push_back (name);
}

void AudioFileWriter::writeTextTags()
{
    const auto descriptor = file.releaseDescriptor();
    const auto written = TagWriter::write (descriptor, *settings.format, textTags, pictures);
    const auto picturesKept = written && TagWriter::holds (descriptor, *settings.format, pictures);
    ::close (descriptor);

    if (! written)
        throw RenderError ("cannot write the tags into output file '" + getTarget().getFullPathName().toStdString() + "' (TagLib cannot save it)");

    // What TagLib found in the file replaces libsndfile's account of the text tags.
    AudioMetadata tags;
    tags.texts = textTags;
    tags.pictures = pictures;

    for (const auto& name : tags.describe())
        kept.erase (std::remove (kept.begin(), kept.end(), name), kept.end());

    tags.texts = *written;

    if (! picturesKept)
        tags.pictures.clear();

    for (const auto& name : tags.describe())
        kept.push_back (name);

    listDropped();
}

void AudioFileWriter::write (const juce::AudioBuffer<float>& audio, int numSamples)
{
    const auto total = static_cast<size_t> (numSamples * numChannels);
    sf_count_t written;

    if (settings.format->isLossy() || settings.bitsPerSample == 32)
    {
        floats.resize (total);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto sample = audio.getSample (channel, i);
                floats[static_cast<size_t> (i * numChannels + channel)] = std::isfinite (sample) ? sample : 0.0f;
            }

        written = sf_writef_float (handle.get(), floats.data(), numSamples);
    }
    else
    {
        integers.resize (total);
        const auto scale = static_cast<double> (1 << (settings.bitsPerSample - 1));

        // Frame by frame, so that the dither sequence does not depend on the block size.
        for (int i = 0; i < numSamples; ++i)
            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto sample = audio.getSample (channel, i);
                auto steps = std::isfinite (sample) ? static_cast<double> (sample) * scale : 0.0;

                if (settings.dither)
                    steps += dither.next();

                integers[static_cast<size_t> (i * numChannels + channel)] = toInteger (steps, settings.bitsPerSample);
                clipping.add (std::isfinite (sample) ? sample : 0.0f, std::round (steps) < -scale || std::round (steps) > scale - 1.0);
            }

        written = sf_writef_int (handle.get(), integers.data(), numSamples);
    }

    if (written != numSamples)
        throw RenderError ("cannot write output file '" + getTarget().getFullPathName().toStdString() + "': " + soundFileError (handle.get()));
}

void AudioFileWriter::finish()
{
    const auto error = sf_close (handle.release());

    if (error != 0)
        throw RenderError ("cannot finish output file '" + getTarget().getFullPathName().toStdString() + "': " + sf_error_number (error));

    if (! textTags.empty() || ! pictures.empty())
        writeTextTags();

    file.commit();
}
