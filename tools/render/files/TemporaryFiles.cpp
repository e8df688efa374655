#include "files/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace
{
// One output per worker (at most 256), a plot and a saved state.
constexpr int capacity = 512;

enum : int
{
    unused,
    claimed,
    created
};

struct Entry
{
    std::atomic<int> state { unused };
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};

Entry entries[capacity];
std::atomic<int> creating { 0 };
std::atomic<bool> ending { false };

const int handled[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free, "the signal handler needs lock-free atomics");

sigset_t handledSignals()
{
    sigset_t signals;
    sigemptyset (&signals);

    for (const auto number : handled)
        sigaddset (&signals, number);

    return signals;
}

// Async-signal-safe: atomics, unlinkat, signal and raise only.
void removeAllAndDie (int number)
{
    // No file is created from here on; one being created on another thread is waited for,
    // so that it is listed before the sweep.
    ending = true;

    while (creating.load() > 0)
    {
    }

    for (auto& entry : entries)
        if (entry.state.load() == created)
            ::unlinkat (entry.folder, entry.name, 0);

    ::signal (number, SIG_DFL);
    ::raise (number); // delivered when the handler returns
}

void installHandlers()
{
    struct sigaction action = {};
    action.sa_handler = removeAllAndDie;
    action.sa_mask = handledSignals();

    for (const auto number : handled)
    {
        struct sigaction previous = {};

        if (::sigaction (number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction (number, &action, nullptr);
    }
}
} // namespace

int TemporaryFiles::create (int folder, const char* name, mode_t mode, int& entry)
{
    static const bool installed = (installHandlers(), true);
    (void) installed;

    if (std::strlen (name) > NAME_MAX)
    {
        errno = ENAMETOOLONG;
        return -1;
    }

    // The handler does not run on this thread meanwhile: it would wait for itself.
    const auto signals = handledSignals();
    sigset_t previous;
    ::pthread_sigmask (SIG_BLOCK, &signals, &previous);
    ++creating;

    auto descriptor = -1;
    auto error = ending ? EINTR : EMFILE;

    for (int i = 0; i < capacity && ! ending; ++i)
    {
        auto expected = static_cast<int> (unused);

        if (entries[i].state.compare_exchange_strong (expected, claimed))
        {
            entries[i].folder = folder;
            std::strcpy (entries[i].name, name);
            descriptor = ::openat (folder, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            error = errno;
            entries[i].state = descriptor >= 0 ? created : unused;
            entry = descriptor >= 0 ? i : -1;
            break;
        }
    }

    --creating;
    ::pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    errno = error;
    return descriptor;
}

void TemporaryFiles::forget (int entry)
{
    if (entry >= 0 && entry < capacity)
        entries[entry].state = unused;
}
