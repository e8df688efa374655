/*
 * Holds the writing lock for the object's whole life and points stderr at /dev/null, putting the
 * saved descriptor back in the destructor.
 */
#include "input/QuietStandardError.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

std::mutex& QuietStandardError::writingLock()
{
    static std::mutex lock;
    return lock;
}

QuietStandardError::QuietStandardError()
    : guard (writingLock())
{
    const auto nowhere = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);

    if (nowhere < 0)
        return;

    // Buffered text goes out to the real stderr first, not to /dev/null.
    std::fflush (stderr);
    saved = ::fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 0);

    if (saved >= 0)
        ::dup2 (nowhere, STDERR_FILENO);

    ::close (nowhere);
}

QuietStandardError::~QuietStandardError()
{
    if (saved < 0)
        return;

    std::fflush (stderr);
    ::dup2 (saved, STDERR_FILENO);
    ::close (saved);
}
