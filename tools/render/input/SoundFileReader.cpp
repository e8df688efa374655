/*
 * Opens audio through libsndfile, either from a descriptor or from bytes in memory through the
 * Memory callbacks, each open under soundFileOpening() so that a failure reports its own error. It
 * then reads frames as interleaved floats and splits them into the caller's channels. Tags that
 * libsndfile skips are read by InputTags and merged in readMetadata().
 */
#include "input/SoundFileReader.h"

#include "RenderError.h"
#include "files/FileName.h"
#include "input/QuietStandardError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// A read-only cursor over bytes the caller owns, for SF_VIRTUAL_IO: the position may pass size but
// never drops below 0.
struct SoundFileReader::Memory
{
    const char* data;
    sf_count_t size;
    sf_count_t position = 0;

    static Memory& of (void* user) { return *static_cast<Memory*> (user); }

    static sf_count_t length (void* user) { return of (user).size; }
    static sf_count_t tell (void* user) { return of (user).position; }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& memory = of (user);
        // For size 100 at position 10, SEEK_CUR -20 fails, and SEEK_END +5 gives 105, where read
        // copies nothing.
        const auto base = whence == SEEK_CUR ? memory.position : whence == SEEK_END ? memory.size
                                                                                    : 0;

        // A seek before the start fails; one past the end is allowed, and reads there give nothing.
        if (offset < -base)
            return -1;

        memory.position = base + offset;
        return memory.position;
    }

    static sf_count_t read (void* destination, sf_count_t count, void* user)
    {
        auto& memory = of (user);
        // Past the end, size - position is negative and available is 0, so the copy is empty.
        const auto available = std::max<sf_count_t> (0, memory.size - memory.position);
        const auto n = std::clamp<sf_count_t> (count, 0, available);
        std::memcpy (destination, memory.data + memory.position, static_cast<size_t> (n));
        memory.position += n;
        return n;
    }

    // The reader opens in SFM_READ only, so a write just reports 0 bytes.
    static sf_count_t write (const void*, sf_count_t, void*) { return 0; }
};

std::unique_ptr<SoundFileReader> SoundFileReader::openFile (const juce::File& file, const juce::String& name)
{
    const auto path = "'" + name.toStdString() + "'";
    const auto descriptor = ::open (FileName::native (file).c_str(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        throw RenderError ("cannot read input file " + path + " (" + std::strerror (errno) + ")");

    // Built with new because make_unique cannot reach the private constructor.
    std::unique_ptr<SoundFileReader> reader (new SoundFileReader());
    // Held until the return, so checkOpened's soundFileError(nullptr) reads this open's failure,
    // not another thread's.
    const std::lock_guard<std::mutex> lock (soundFileOpening());

    {
        const QuietStandardError quiet; // libmpg123's notes: a file cut short is warned of after the render
        reader->handle.reset (sf_open_fd (descriptor, SFM_READ, &reader->info, SF_TRUE));
    }

    reader->checkOpened (name);
    // The descriptor is still open and owned by the handle (SF_TRUE has sf_close close it), so the
    // tags come from the same file.
    reader->tags = InputTags::readFile (descriptor, reader->info.format);
    return reader;
}

std::unique_ptr<SoundFileReader> SoundFileReader::openMemory (const void* data, size_t size, const juce::String& name)
{
    std::unique_ptr<SoundFileReader> reader (new SoundFileReader());
    // memory is declared before handle, so the handle is closed first, while its callbacks' bytes
    // still exist.
    reader->memory.reset (new Memory { static_cast<const char*> (data), static_cast<sf_count_t> (size) });

    SF_VIRTUAL_IO io { Memory::length, Memory::seek, Memory::read, Memory::write, Memory::tell };
    const std::lock_guard<std::mutex> lock (soundFileOpening());
    reader->handle.reset (sf_open_virtual (&io, SFM_READ, &reader->info, reader->memory.get()));
    reader->checkOpened (name);
    reader->tags = InputTags::readMemory (data, size, reader->info.format);
    return reader;
}

SoundFileReader::~SoundFileReader() = default;

AudioMetadata SoundFileReader::readMetadata() const
{
    auto metadata = AudioMetadata::readFrom (handle.get());
    tags.addTo (metadata);
    return metadata;
}

void SoundFileReader::checkOpened (const juce::String& name)
{
    if (handle == nullptr)
        throw RenderError ("input '" + name.toStdString() + "' is not an audio file this program can read (libsndfile: "
                           + soundFileError (nullptr) + ")");
}

int SoundFileReader::read (juce::AudioBuffer<float>& destination, int numSamples)
{
    const auto numChannels = info.channels;
    interleaved.resize (static_cast<size_t> (numSamples * numChannels));
    // A negative count from libsndfile becomes 0 frames.
    const auto got = static_cast<int> (std::max<sf_count_t> (0, sf_readf_float (handle.get(), interleaved.data(), numSamples)));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = destination.getWritePointer (channel);

        // Frame i of channel c sits at i * channels + c: in stereo, frame 2's right sample is
        // index 5.
        for (int i = 0; i < got; ++i)
            samples[i] = interleaved[static_cast<size_t> (i * numChannels + channel)];
    }

    return got;
}
