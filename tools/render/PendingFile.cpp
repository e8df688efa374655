/*
 * Writes output into a hidden temporary file, which commit() later either renames over the target
 * or copies through it. The constructor picks the mode once, from the target with links followed,
 * and records it in writesThrough. commit and writeThroughTarget both rely on that flag and on
 * temporary being set. Until commit succeeds, the TemporaryFile removes the partial file when
 * destroyed.
 */
#include "PendingFile.h"

#include "RenderError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Follows symbolic links to the file they lead to, existing or not.
juce::File followLinks (juce::File file)
{
    // The cap of 40 hops stops on links that lead to each other; whatever path is reached then is
    // used.
    for (int hops = 0; hops < 40 && file.isSymbolicLink(); ++hops)
        file = file.getLinkedTarget();

    return file;
}

bool isOtherThanRegularFile (const juce::File& file)
{
    struct stat status;
    // True only when stat succeeds and the path is neither a regular file nor a directory, so a
    // target that does not exist yet counts as regular.
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && ! S_ISREG (status.st_mode) && ! S_ISDIR (status.st_mode);
}
} // namespace

PendingFile::PendingFile (const juce::File& targetFile, const juce::String& description)
    : target (targetFile),
      whatItIs (description)
{
    const auto path = "'" + target.getFullPathName().toStdString() + "'";
    const auto destination = followLinks (target);

    if (destination.isDirectory())
        throw RenderError ("cannot write " + whatItIs.toStdString() + " " + path + ": it is a directory");

    // Decided on the followed destination, so a link that leads to a device is written through as
    // well.
    writesThrough = isOtherThanRegularFile (destination);

    if (writesThrough)
    {
        // Write permission is checked up front, and the errno set by access feeds the message.
        if (::access (destination.getFullPathName().toRawUTF8(), W_OK) != 0)
            throw RenderError ("cannot write " + whatItIs.toStdString() + " " + path + ": " + std::strerror (errno));

        // Nothing may be created beside a device: the file waits in the temporary folder.
        temporary = std::make_unique<juce::TemporaryFile> (destination.getFileExtension(), juce::TemporaryFile::useHiddenFile);
    }
    else
    {
        // The temporary file is created beside the destination, so its folder must already exist.
        if (! destination.getParentDirectory().isDirectory())
            throw RenderError ("cannot write " + whatItIs.toStdString() + " " + path + ": its folder does not exist");

        // A link stays a link: the file it leads to is replaced. A run that is killed leaves
        // only a hidden file.
        temporary = std::make_unique<juce::TemporaryFile> (destination, juce::TemporaryFile::useHiddenFile);
    }

    auto fileStream = std::make_unique<juce::FileOutputStream> (temporary->getFile());

    if (fileStream->failedToOpen())
        throw RenderError ("cannot write " + whatItIs.toStdString() + " " + path + ": "
                           + fileStream->getStatus().getErrorMessage().toStdString());

    stream = std::move (fileStream);
}

juce::File PendingFile::releaseToPath()
{
    // Closing the stream lets a writer open the file by name; the temporary file stays owned until
    // commit.
    stream.reset();
    return temporary->getFile();
}

void PendingFile::commit()
{
    // The stream is null after takeStream or releaseToPath, so a flush happens only while this
    // object still holds it.
    if (stream != nullptr)
        stream->flush();

    stream.reset();

    if (writesThrough)
        writeThroughTarget();
    else if (! temporary->overwriteTargetFileWithTemporary())
        throw RenderError ("cannot move the finished " + whatItIs.toStdString() + " to '" + target.getFullPathName().toStdString() + "'");
}

void PendingFile::writeThroughTarget()
{
    // fail always throws, so every call below ends the copy. errno is read when fail is called,
    // right after the failing step.
    const auto fail = [this] (const char* step) {
        throw RenderError ("cannot write " + whatItIs.toStdString() + " through '" + target.getFullPathName().toStdString() + "' ("
                           + step + ": " + std::strerror (errno) + ")");
    };

    juce::FileInputStream finished (temporary->getFile());

    if (! finished.openedOk())
        fail ("reading the finished file");

    // Opened without O_CREAT or O_TRUNC, so the existing device or pipe is used as it is and never
    // created. O_CLOEXEC keeps the descriptor out of child processes.
    const auto descriptor = ::open (followLinks (target).getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);

    if (descriptor < 0)
        fail ("open");

    char buffer[65536];

    for (auto got = finished.read (buffer, sizeof (buffer)); got > 0; got = finished.read (buffer, sizeof (buffer)))
        for (const char* next = buffer; got > 0;)
        {
            const auto written = ::write (descriptor, next, static_cast<size_t> (got));

            // An interrupted write is retried from the same point. A partial write moves on: if
            // 40000 of 65536 bytes go out, the next write sends 25536 bytes from buffer + 40000.
            if (written < 0 && errno == EINTR)
                continue;

            // Zero bytes written also counts as a failure, which stops the loop from spinning; the
            // descriptor is closed before throwing.
            if (written <= 0)
            {
                ::close (descriptor);
                fail ("write");
            }

            next += written;
            got -= static_cast<int> (written);
        }

    // The result of close is checked as well, and a failure there is reported with its own step
    // name.
    if (::close (descriptor) != 0)
        fail ("close");
}
