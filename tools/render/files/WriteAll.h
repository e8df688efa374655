#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

// Writes all `size` bytes to a descriptor, going on after interruptions and short writes
// (pipes take what they have room for). False with errno set when it fails; a write that
// takes nothing counts as EIO.
inline bool writeAll (int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            if (written == 0)
                errno = EIO;

            return false;
        }

        data += written;
        size -= static_cast<size_t> (written);
    }

    return true;
}
