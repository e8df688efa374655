#include "files/StandardStreams.h"

#include "RenderError.h"
#include "files/FileName.h"
#include "files/TemporaryFiles.h"
#include "files/WriteAll.h"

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
    return what + " (" + std::strerror (errno) + ")";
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
    BrokenPipeAsError() { previous = std::signal (SIGPIPE, SIG_IGN); }
    ~BrokenPipeAsError() { std::signal (SIGPIPE, previous); }
    void (*previous) (int);
};
} // namespace

StandardStreams::~StandardStreams()
{
    for (auto* temporary : { &input, &output })
        if (temporary->entry >= 0)
        {
            ::unlink (FileName::native (temporary->file).c_str());
            TemporaryFiles::forget (temporary->entry);
        }

    if (folder >= 0)
        ::close (folder);
}

int StandardStreams::makeTemporary (Temporary& temporary, const std::string& role)
{
    if (folder < 0)
    {
        const auto* configured = std::getenv ("TMPDIR");
        folderPath = configured != nullptr && *configured != 0 ? configured : "/tmp";
        folder = ::open (folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (folder < 0)
            throw RenderError (systemError ("cannot use the temporary folder '" + FileName::shown (folderPath) + "'"));
    }

    // The process number keeps runs apart; O_EXCL refuses a name that is taken anyway.
    const auto name = "plinker-render-" + std::to_string (::getpid()) + "-" + role;
    const auto descriptor = TemporaryFiles::create (folder, name.c_str(), 0600, temporary.entry);

    if (descriptor < 0)
        throw RenderError (systemError ("cannot make a temporary file in '" + FileName::shown (folderPath) + "'"));

    temporary.file = FileName::fromNative ((folderPath + "/" + name).c_str());
    return descriptor;
}

juce::File StandardStreams::copyStandardInput()
{
    if (::isatty (STDIN_FILENO) != 0)
        throw RenderError ("standard input (-) is a terminal: pipe or redirect audio into it");

    const auto descriptor = makeTemporary (input, "standard-input");

    try
    {
        copyAll (STDIN_FILENO, descriptor, "cannot read standard input", "cannot copy standard input to '" + FileName::shown (input.file) + "'");
    }
    catch (...)
    {
        ::close (descriptor);
        throw;
    }

    if (::close (descriptor) != 0)
        throw RenderError (systemError ("cannot copy standard input to '" + FileName::shown (input.file) + "'"));

    return input.file;
}

juce::File StandardStreams::standardOutputFile (const juce::String& extension)
{
    if (::isatty (STDOUT_FILENO) != 0)
        throw RenderError ("standard output (-o -) is a terminal: pipe or redirect it into a program or a file");

    // Made empty now, so that it is listed; the render replaces it.
    ::close (makeTemporary (output, "standard-output." + extension.toStdString()));
    return output.file;
}

void StandardStreams::sendToStandardOutput()
{
    jassert (output.entry >= 0);
    const auto descriptor = ::open (FileName::native (output.file).c_str(), O_RDONLY | O_CLOEXEC);

    if (descriptor < 0)
        throw RenderError (systemError ("cannot read the finished render '" + FileName::shown (output.file) + "'"));

    const BrokenPipeAsError brokenPipeAsError;

    try
    {
        copyAll (descriptor, STDOUT_FILENO, "cannot read the finished render '" + FileName::shown (output.file) + "'",
                 "cannot write the render to standard output");
    }
    catch (...)
    {
        ::close (descriptor);
        throw;
    }

    ::close (descriptor);
}
