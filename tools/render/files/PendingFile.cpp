/*
 * Builds the output under a fresh, locked temporary name, then on commit either renames it over
 * the target or copies it through to a non-regular target or to standard output. The constructor
 * picks the folder and name stem by destination kind. It then sweeps leftovers of killed runs that
 * match the same name pattern, and creates the file through TemporaryFiles so that a signal
 * handler can remove it. Writes go through Stream, which keeps the first errno; commit() turns
 * that into a RenderError before placing anything. The destructor unlinks the temporary unless
 * commit() renamed it, then closes the file and folder descriptors.
 */
#include "files/PendingFile.h"

#include "RenderError.h"
#include "files/FileName.h"
#include "files/TemporaryFiles.h"
#include "files/WriteAll.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Count of random characters in each temporary name; make() builds names of this length and
// matches() accepts only this exact length.
constexpr size_t uniqueLength = 8;

std::string folderOf (const std::string& path)
{
    // A path with no slash, or whose only slash is its first character, gives "/": "/out.wav"
    // gives "/" and "a/b/c.wav" gives "a/b".
    const auto slash = path.rfind ('/');
    return slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);
}

std::string nameOf (const std::string& path)
{
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path comes back.
    return path.substr (path.rfind ('/') + 1);
}

// The temporaries of target STEM.EXT are .STEM.plinker-XXXXXXXX.EXT: the fixed parts. For
// a name near the file system's limit, STEM (and a long EXT) are cut to fit; that is the
// same cut for the same target, so a killed run's file is still found.
struct TemporaryNames
{
    explicit TemporaryNames (const std::string& targetName)
    {
        const auto dot = targetName.rfind ('.');
        // A leading dot is not an extension: ".hidden" keeps the whole name as stem with an empty
        // suffix, while "mix.final.wav" splits into "mix.final" and ".wav".
        const auto hasExtension = dot != std::string::npos && dot > 0;
        auto stem = targetName.substr (0, hasExtension ? dot : targetName.size());
        suffix = hasExtension ? targetName.substr (dot) : std::string();

        // Room left for stem and suffix after the fixed characters and the random part; with a
        // NAME_MAX of 255 that is 237.
        const auto room = static_cast<size_t> (NAME_MAX) - std::strlen ("..plinker-") - uniqueLength;

        if (stem.size() + suffix.size() > room)
        {
            // A suffix longer than half the room is dropped whole rather than cut, then the stem
            // is trimmed to what remains: room 237, a 300-character stem and ".wav" leave a
            // 233-character stem.
            if (suffix.size() > room / 2)
                suffix.clear();

            stem.resize (std::min (stem.size(), room - suffix.size()));
        }

        prefix = "." + stem + ".plinker-";
    }

    std::string make() const
    {
        const char* const characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        unsigned char random[uniqueLength] = {};

        // On a failed or short getrandom, every byte is drawn again from JUCE's system Random
        // instead.
        if (::getrandom (random, sizeof (random), 0) != static_cast<ssize_t> (sizeof (random)))
            for (size_t i = 0; i < uniqueLength; ++i)
                random[i] = static_cast<unsigned char> (juce::Random::getSystemRandom().nextInt (256));

        std::string unique;

        // Each byte picks one of the 62 letters and digits by remainder, so the name holds only
        // characters that matches() accepts.
        for (const auto byte : random)
            unique += characters[byte % 62];

        return prefix + unique + suffix;
    }

    bool matches (const std::string& name) const
    {
        // Length, prefix and suffix must all agree; with an empty suffix the end comparison covers
        // zero characters and passes.
        if (name.size() != prefix.size() + uniqueLength + suffix.size() || name.compare (0, prefix.size(), prefix) != 0
            || name.compare (name.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;

        for (size_t i = prefix.size(); i < prefix.size() + uniqueLength; ++i)
            if (! ((name[i] >= 'A' && name[i] <= 'Z') || (name[i] >= 'a' && name[i] <= 'z') || (name[i] >= '0' && name[i] <= '9')))
                return false;

        return true;
    }

    std::string prefix, suffix;
};

// Removes what killed runs left of this target's temporaries: each is locked while its
// run lives, and the lock goes with the process, however it ended.
void removeLeftovers (int folder, const TemporaryNames& names)
{
    // The folder is opened again as "." because fdopendir takes over its descriptor and closedir
    // closes it, while `folder` must stay open for openat and unlinkat.
    const auto listing = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto* directory = listing >= 0 ? ::fdopendir (listing) : nullptr;

    if (directory == nullptr)
    {
        if (listing >= 0)
            ::close (listing);

        return;
    }

    // Names are collected first and handled after closedir, so no unlink changes the directory
    // while readdir walks it.
    std::vector<std::string> leftovers;

    while (const auto* item = ::readdir (directory))
        if (names.matches (item->d_name))
            leftovers.emplace_back (item->d_name);

    ::closedir (directory);

    for (const auto& name : leftovers)
    {
        // O_NOFOLLOW makes a symbolic link fail to open and be skipped; O_NONBLOCK keeps the open
        // from waiting on a named pipe that happens to match.
        const auto file = ::openat (folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status;

        if (file < 0)
            continue;

        // A non-blocking exclusive lock succeeds only when no living run holds the file, so a
        // running run's temporary is left alone; the close below drops the lock.
        if (::fstat (file, &status) == 0 && S_ISREG (status.st_mode) && ::flock (file, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat (folder, name.c_str(), 0);

        ::close (file);
    }
}
} // namespace

// Writes straight to the temporary file; remembers the first failure for commit().
class PendingFile::Stream : public juce::OutputStream
{
public:
    explicit Stream (int fileDescriptor)
        : descriptor (fileDescriptor)
    {
    }

    // After the first failure every later write is skipped and returns false, so `error` keeps the
    // errno of that first failure for commit().
    bool write (const void* data, size_t size) override
    {
        if (error == 0 && ! writeAll (descriptor, static_cast<const char*> (data), size))
            error = errno;

        return error == 0;
    }

    // Nothing is buffered here: each write already went to the descriptor.
    void flush() override {}
    juce::int64 getPosition() override { return ::lseek (descriptor, 0, SEEK_CUR); }
    bool setPosition (juce::int64 position) override { return ::lseek (descriptor, position, SEEK_SET) == position; }

    int error = 0;

private:
    int descriptor;
};

namespace
{
// Ignores SIGPIPE while it lives, so that a reader that goes away is a write error, which
// ends the run through its error path, instead of a signal.
struct BrokenPipeAsError
{
    // std::signal returns the disposition it replaced, and the destructor puts that back once the
    // copy ends.
    BrokenPipeAsError() { previous = std::signal (SIGPIPE, SIG_IGN); }
    ~BrokenPipeAsError() { std::signal (SIGPIPE, previous); }
    void (*previous) (int);
};

std::string temporaryFolder()
{
    const auto* configured = std::getenv ("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    return configured != nullptr && *configured != 0 ? configured : "/tmp";
}
} // namespace

PendingFile::PendingFile (const juce::File& targetFile, const juce::String& description, Destination destinationKind)
    : target (targetFile),
      whatItIs (description),
      kind (destinationKind)
{
    // The two standard-stream kinds have no target, so their messages name the temporary folder; a
    // real target is named by its own path.
    const auto failure = [this] (const std::string& reason) {
        if (kind == Destination::standardInputCopy)
            return RenderError ("cannot copy standard input to the temporary folder '" + FileName::shown (folderPath) + "': " + reason);

        if (kind == Destination::standardOutput)
            return RenderError ("cannot make the render for standard output in the temporary folder '" + FileName::shown (folderPath) + "': " + reason);

        return RenderError ("cannot write " + whatItIs.toStdString() + " '" + FileName::shown (target) + "': " + reason);
    };

    std::string temporaryStem;

    // Standard-stream kinds always use the temporary folder under a fixed stem, so the next run's
    // sweep finds a killed run's file; only standard output is copied out at commit.
    if (kind != Destination::target)
    {
        writesThrough = kind == Destination::standardOutput;
        folderPath = temporaryFolder();
        temporaryStem = kind == Destination::standardOutput ? "plinker-render-standard-output" : "plinker-render-standard-input";
    }
    else
    {
        // What the system opens by that name, through links (/dev/stdout into a pipe included).
        struct stat status;
        const auto exists = ::stat (FileName::native (target).c_str(), &status) == 0;

        if (exists && S_ISDIR (status.st_mode))
            throw failure ("it is a directory");

        // Anything that exists but is not a regular file, such as a device, pipe or socket, is
        // written through rather than replaced; a missing target is created by the rename.
        writesThrough = exists && ! S_ISREG (status.st_mode);

        if (writesThrough)
        {
            // Checked now, so an unwritable target fails before anything is written to the
            // temporary.
            if (::access (FileName::native (target).c_str(), W_OK) != 0)
                throw failure (std::strerror (errno));

            // Nothing may be created beside a device: the file waits in the temporary folder.
            folderPath = temporaryFolder();
            temporaryStem = nameOf (FileName::native (target));
        }
        else
        {
            // Links are followed so the temporary sits beside the real file and the rename
            // replaces that file, leaving the link itself as it was.
            destination = FileName::followLinks (FileName::native (target));
            folderPath = folderOf (destination);
            temporaryStem = nameOf (destination);

            if (::stat (folderPath.c_str(), &status) != 0 || ! S_ISDIR (status.st_mode))
                throw failure ("its folder does not exist");
        }
    }

    // Every later create, rename and unlink goes through this handle, so all of them act on the
    // same folder.
    folder = ::open (folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);

    if (folder < 0)
        throw failure (std::strerror (errno));

    const TemporaryNames names (temporaryStem);
    // The sweep runs before this run's own file exists, so that file can never be taken for a
    // leftover.
    removeLeftovers (folder, names);

    // Up to 100 random names are tried; only a name clash (EEXIST) leads to another try, and any
    // other error stops at once.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        temporaryName = names.make();
        // A file that only waits in the temporary folder is private (0600); one that will be
        // renamed into place starts at 0644, which keepWhatTheReplacedFileWas may change.
        descriptor = TemporaryFiles::create (folder, temporaryName.c_str(), writesThrough || kind != Destination::target ? 0600 : 0644, entry);

        if (descriptor < 0 && errno != EEXIST)
            break;
    }

    if (descriptor < 0)
    {
        // errno is saved first because close may change it.
        const auto error = errno;
        ::close (folder);
        throw failure (std::strerror (error));
    }

    ::flock (descriptor, LOCK_EX | LOCK_NB);
    // The stream writes to the same descriptor that holds the lock.
    stream = std::make_unique<Stream> (descriptor);
}

PendingFile::~PendingFile()
{
    // The stream goes first, so nothing writes to the descriptor once it is closed.
    stream.reset();

    // After a successful commit() the name no longer exists in the folder, so it is removed only
    // otherwise.
    if (! moved)
        ::unlinkat (folder, temporaryName.c_str(), 0);

    // forget() ignores -1, which commit() sets after a rename.
    TemporaryFiles::forget (entry);
    ::close (descriptor);
    ::close (folder);
}

juce::File PendingFile::getTemporaryFile() const
{
    // The name is joined to the folder's path string, not to the folder descriptor, for readers
    // that open by name.
    return juce::File::createFileWithoutCheckingPath (FileName::fromNative ((folderPath + "/" + temporaryName).c_str()));
}

std::string PendingFile::shownTarget() const
{
    return kind == Destination::standardOutput ? std::string ("standard output") : "'" + FileName::shown (target) + "'";
}

juce::OutputStream& PendingFile::getStream()
{
    return *stream;
}

int PendingFile::releaseDescriptor()
{
    stream.reset();
    // The duplicate shares the open file and its offset, so the lock stays held and commit() still
    // reads it all; closing the duplicate leaves the temporary open. Returns -1 if fcntl fails.
    return ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
}

void PendingFile::commit()
{
    // A write error stops commit before anything is placed, so a partial file never reaches the
    // target; the destructor then removes the temporary.
    if (stream != nullptr && stream->error != 0)
        throw RenderError ("cannot write " + whatItIs.toStdString() + " " + shownTarget() + ": " + std::strerror (stream->error));

    stream.reset();
    // The copy of standard input is never committed.
    jassert (kind != Destination::standardInputCopy);

    if (kind == Destination::standardOutput)
    {
        writeToStandardOutput();
        return;
    }

    if (writesThrough)
    {
        writeThroughTarget();
        return;
    }

    // Owner and mode are set on the temporary before the rename, so the target never appears with
    // other permissions.
    keepWhatTheReplacedFileWas();

    // Both names are in the same folder, so one rename replaces the target; the new name is
    // relative to the folder descriptor.
    if (::renameat (folder, temporaryName.c_str(), folder, nameOf (destination).c_str()) != 0)
        throw RenderError ("cannot move the finished " + whatItIs.toStdString() + " to '" + FileName::shown (target) + "' (" + std::strerror (errno) + ")");

    // From here the destructor leaves the file in place and the signal handler no longer lists it.
    moved = true;
    TemporaryFiles::forget (entry);
    entry = -1;
}

void PendingFile::keepWhatTheReplacedFileWas()
{
    struct stat old;

    // With no regular file to replace, the temporary keeps the mode it was created with.
    if (::stat (destination.c_str(), &old) != 0 || ! S_ISREG (old.st_mode))
        return;

    // Only root may give a file away; an owner may still pass it to one of their groups.
    if (::fchown (descriptor, old.st_uid, old.st_gid) != 0)
        ::fchown (descriptor, static_cast<uid_t> (-1), old.st_gid);

    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    ::fchmod (descriptor, old.st_mode & 07777);
}

// Reads by offset from 0 with pread, so whatever position the stream or a writer left on the
// descriptor neither matters nor changes; each chunk of up to 64 KiB is written out whole.
void PendingFile::copyInto (int output, const std::function<void (const char* step)>& fail)
{
    char buffer[65536];
    off_t offset = 0;

    while (true)
    {
        const auto got = ::pread (descriptor, buffer, sizeof (buffer), offset);

        if (got < 0 && errno == EINTR)
            continue;

        // Both callers' fail functions throw, so each of these calls ends the copy with errno
        // still from pread or writeAll.
        if (got < 0)
            fail ("reading the finished file");

        if (got == 0)
            break;

        offset += got;

        if (! writeAll (output, buffer, static_cast<size_t> (got)))
            fail ("write");
    }
}

void PendingFile::writeThroughTarget()
{
    auto output = -1;

    // errno is captured first, since close would change it, and an open output is closed before
    // the throw.
    const auto fail = [&] (const char* step) {
        const auto error = errno;

        if (output >= 0)
            ::close (output);

        throw RenderError ("cannot write " + whatItIs.toStdString() + " through '" + FileName::shown (target) + "' (" + step + ": "
                           + std::strerror (error) + ")");
    };

    // By the name as given: /dev/stdout and /proc/self/fd/1 reopen what they stand for. A
    // named pipe waits here for its reader.
    output = ::open (FileName::native (target).c_str(), O_WRONLY | O_CLOEXEC);

    if (output < 0)
        fail ("open");

    copyInto (output, fail);
    // The result of close is reported as its own step.
    const auto closed = ::close (output);
    // Reset before fail so the lambda does not close it a second time.
    output = -1;

    if (closed != 0)
        fail ("close");
}

void PendingFile::writeToStandardOutput()
{
    // SIGPIPE is ignored only during this copy to descriptor 1.
    const BrokenPipeAsError brokenPipeAsError;

    // A plain write failure gives just the system's error text, such as a closed pipe's; other
    // steps are named in the message.
    copyInto (STDOUT_FILENO, [] (const char* step) {
        const auto error = errno;
        throw RenderError (std::string ("cannot write the render to standard output (") + (std::strcmp (step, "write") == 0 ? "" : step + std::string (": "))
                           + std::strerror (error) + ")");
    });
}
