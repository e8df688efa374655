/*
 * Handles the renderer's standard streams: standard input is copied into a locked temporary
 * PendingFile held as a member, so the copy lives and is removed with this object. Standard output
 * is refused when it is a terminal, and a named output is recognised when it is the same file as
 * descriptor 1.
 */
#include "files/StandardStreams.h"

#include "RenderError.h"
#include "files/FileName.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

juce::File StandardStreams::copyStandardInput()
{
    if (::isatty (STDIN_FILENO) != 0)
        throw RenderError ("standard input (-) is a terminal: pipe or redirect audio into it");

    // This PendingFile is never committed, so its destructor removes the copy.
    input.emplace (juce::File(), "standard input", PendingFile::Destination::standardInputCopy);
    std::vector<char> buffer (1 << 16);

    while (true)
    {
        const auto got = ::read (STDIN_FILENO, buffer.data(), buffer.size());

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            throw RenderError (std::string ("cannot read standard input (") + std::strerror (errno) + ")");

        if (got == 0)
            break;

        if (! input->getStream().write (buffer.data(), static_cast<size_t> (got)))
            throw RenderError (std::string ("cannot copy standard input to the temporary folder (") + std::strerror (errno) + ")");
    }

    return input->getTemporaryFile();
}

void StandardStreams::refuseTerminalOutput()
{
    if (::isatty (STDOUT_FILENO) != 0)
        throw RenderError ("standard output (-o -) is a terminal: pipe or redirect it into a program or a file");
}

bool StandardStreams::isStandardOutput (const juce::File& file)
{
    struct stat named, standardOutput;
    // Same device and inode means the name opens what descriptor 1 writes to; an empty File never
    // matches.
    return file != juce::File() && ::stat (FileName::native (file).c_str(), &named) == 0 && ::fstat (STDOUT_FILENO, &standardOutput) == 0
        && named.st_dev == standardOutput.st_dev && named.st_ino == standardOutput.st_ino;
}
