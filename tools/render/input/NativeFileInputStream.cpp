/*
 * Reads through a POSIX descriptor opened by FileName's native bytes, using pread at a position
 * the stream keeps itself; the length, taken once here, bounds setPosition and isExhausted.
 */
#include "input/NativeFileInputStream.h"

#include "files/FileName.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NativeFileInputStream::NativeFileInputStream (const juce::File& file)
    : descriptor (::open (FileName::native (file).c_str(), O_RDONLY | O_CLOEXEC))
{
    struct stat status;

    // If open or fstat fails, length stays 0 and the stream reads as empty.
    if (descriptor >= 0 && ::fstat (descriptor, &status) == 0)
        length = status.st_size;
}

NativeFileInputStream::~NativeFileInputStream()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

int NativeFileInputStream::read (void* destination, int maxBytes)
{
    if (descriptor < 0 || maxBytes <= 0)
        return 0;

    ssize_t got;

    do
        got = ::pread (descriptor, destination, static_cast<size_t> (maxBytes), static_cast<off_t> (position));
    while (got < 0 && errno == EINTR);

    // End of file and errors other than EINTR end the read with 0 and leave the position
    // unchanged.
    if (got <= 0)
        return 0;

    position += got;
    return static_cast<int> (got);
}

bool NativeFileInputStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit<juce::int64> (0, length, newPosition);
    return true;
}
