/*
 * Lets the renderer read audio from standard input and write it to standard output by going
 * through files in one private temporary folder, made on first need and deleted with everything in
 * it by the destructor. copyStandardInput copies all of stdin into that folder before rendering;
 * standardOutputFile names the file the render is written to, and sendToStandardOutput streams
 * that file out once it is finished. Both streams are refused when they are terminals.
 */
#include "StandardStreams.h"

#include "RenderError.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t copyBufferSize = 1 << 16;

std::string systemError (const std::string& what)
{
    // strerror reads errno, so this must be called straight after the failing call, before
    // anything else can change errno.
    return what + " (" + std::strerror (errno) + ")";
}

// Writes all of `size` bytes, going on after interruptions and short writes.
bool writeAll (int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        // A write of zero bytes counts as a failure, so the loop cannot spin forever.
        if (written <= 0)
            return false;

        data += written;
        size -= static_cast<size_t> (written);
    }

    return true;
}

// Copies everything from one descriptor to the other; the messages say which side failed.
void copyAll (int from, int to, const std::string& readFailure, const std::string& writeFailure)
{
    std::vector<char> buffer (copyBufferSize);

    while (true)
    {
        const auto got = ::read (from, buffer.data(), buffer.size());

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            throw RenderError (systemError (readFailure));

        // A read of zero bytes is end of input, which ends the copy.
        if (got == 0)
            return;

        if (! writeAll (to, buffer.data(), static_cast<size_t> (got)))
            throw RenderError (systemError (writeFailure));
    }
}

// Turns SIGPIPE into EPIPE while it lives, so that a reader that goes away ends the run
// through its error path (which removes the temporary files) instead of killing it.
struct BrokenPipeAsError
{
    // The handler that was in place is kept and restored by the destructor.
    BrokenPipeAsError() { previous = std::signal (SIGPIPE, SIG_IGN); }
    ~BrokenPipeAsError() { std::signal (SIGPIPE, previous); }
    void (*previous) (int);
};
} // namespace

StandardStreams::~StandardStreams()
{
    if (folder != juce::File())
        folder.deleteRecursively();
}

const juce::File& StandardStreams::makeFolder()
{
    if (folder == juce::File())
    {
        const auto* configured = std::getenv ("TMPDIR");
        // Uses TMPDIR when it is set and not empty, and /tmp otherwise.
        auto pattern = std::string (configured != nullptr && *configured != 0 ? configured : "/tmp") + "/plinker-render-XXXXXX";

        // mkdtemp fills in the X's in place, which is why the folder is built from pattern
        // afterwards.
        if (::mkdtemp (pattern.data()) == nullptr)
            throw RenderError (systemError ("cannot make a temporary folder from '" + pattern + "'"));

        folder = juce::File (pattern);
    }

    return folder;
}

juce::File StandardStreams::copyStandardInput()
{
    if (::isatty (STDIN_FILENO) != 0)
        throw RenderError ("standard input (-) is a terminal: pipe or redirect audio into it");

    const auto copy = makeFolder().getChildFile ("standard-input");
    // O_EXCL refuses a file that already exists, and 0600 leaves the copy readable only by its
    // owner.
    const auto descriptor = ::open (copy.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (descriptor < 0)
        throw RenderError (systemError ("cannot make a copy of standard input in '" + folder.getFullPathName().toStdString() + "'"));

    try
    {
        copyAll (STDIN_FILENO, descriptor, "cannot read standard input", "cannot copy standard input to '" + copy.getFullPathName().toStdString() + "'");
    }
    catch (...)
    {
        ::close (descriptor);
        throw;
    }

    // The result of close is checked, since a write error may only be reported when the file is
    // closed.
    if (::close (descriptor) != 0)
        throw RenderError (systemError ("cannot copy standard input to '" + copy.getFullPathName().toStdString() + "'"));

    return copy;
}

juce::File StandardStreams::standardOutputFile (const juce::String& extension)
{
    if (::isatty (STDOUT_FILENO) != 0)
        throw RenderError ("standard output (-o -) is a terminal: pipe or redirect it into a program or a file");

    output = makeFolder().getChildFile ("standard-output." + extension);
    return output;
}

void StandardStreams::sendToStandardOutput()
{
    jassert (output != juce::File());
    const auto descriptor = ::open (output.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        throw RenderError (systemError ("cannot read the finished render '" + output.getFullPathName().toStdString() + "'"));

    // The guard covers only the copy to standard output and is lifted when this function returns.
    const BrokenPipeAsError brokenPipeAsError;

    try
    {
        copyAll (descriptor, STDOUT_FILENO, "cannot read the finished render '" + output.getFullPathName().toStdString() + "'",
                 "cannot write the render to standard output");
    }
    catch (...)
    {
        ::close (descriptor);
        throw;
    }

    ::close (descriptor);
}
