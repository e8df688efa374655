#include "files/PendingFile.h"

#include "RenderError.h"
#include "files/FileName.h"
#include "files/TemporaryFiles.h"
#include "files/WriteAll.h"

#include <cerrno>
#include <climits>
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
constexpr size_t uniqueLength = 8;

std::string folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);
}

std::string nameOf (const std::string& path)
{
    return path.substr (path.rfind ('/') + 1);
}

// Follows symbolic links to the file they lead to, existing or not.
std::string followLinks (std::string path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat status;
        char link[PATH_MAX];

        if (::lstat (path.c_str(), &status) != 0 || ! S_ISLNK (status.st_mode))
            break;

        const auto length = ::readlink (path.c_str(), link, sizeof (link));

        if (length <= 0 || static_cast<size_t> (length) >= sizeof (link))
            break;

        const std::string leadsTo (link, static_cast<size_t> (length));
        path = leadsTo[0] == '/' ? leadsTo : folderOf (path) + "/" + leadsTo;
    }

    return path;
}

// The temporaries of target STEM.EXT are .STEM.plinker-XXXXXXXX.EXT: the fixed parts.
struct TemporaryNames
{
    explicit TemporaryNames (const std::string& targetName)
    {
        const auto dot = targetName.rfind ('.');
        const auto hasExtension = dot != std::string::npos && dot > 0;
        prefix = "." + targetName.substr (0, hasExtension ? dot : targetName.size()) + ".plinker-";
        suffix = hasExtension ? targetName.substr (dot) : std::string();
    }

    std::string make() const
    {
        const char* const characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        unsigned char random[uniqueLength] = {};

        if (::getrandom (random, sizeof (random), 0) != static_cast<ssize_t> (sizeof (random)))
            for (size_t i = 0; i < uniqueLength; ++i)
                random[i] = static_cast<unsigned char> (juce::Random::getSystemRandom().nextInt (256));

        std::string unique;

        for (const auto byte : random)
            unique += characters[byte % 62];

        return prefix + unique + suffix;
    }

    bool matches (const std::string& name) const
    {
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
    const auto listing = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto* directory = listing >= 0 ? ::fdopendir (listing) : nullptr;

    if (directory == nullptr)
    {
        if (listing >= 0)
            ::close (listing);

        return;
    }

    std::vector<std::string> leftovers;

    while (const auto* item = ::readdir (directory))
        if (names.matches (item->d_name))
            leftovers.emplace_back (item->d_name);

    ::closedir (directory);

    for (const auto& name : leftovers)
    {
        const auto file = ::openat (folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status;

        if (file < 0)
            continue;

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

    bool write (const void* data, size_t size) override
    {
        if (error == 0 && ! writeAll (descriptor, static_cast<const char*> (data), size))
            error = errno;

        return error == 0;
    }

    void flush() override {}
    juce::int64 getPosition() override { return ::lseek (descriptor, 0, SEEK_CUR); }
    bool setPosition (juce::int64 position) override { return ::lseek (descriptor, position, SEEK_SET) == position; }

    int error = 0;

private:
    int descriptor;
};

PendingFile::PendingFile (const juce::File& targetFile, const juce::String& description)
    : target (targetFile),
      whatItIs (description),
      destination (followLinks (FileName::native (targetFile)))
{
    const auto failure = [this] (const std::string& reason) {
        return RenderError ("cannot write " + whatItIs.toStdString() + " '" + FileName::shown (target) + "': " + reason);
    };

    struct stat status;
    const auto exists = ::stat (destination.c_str(), &status) == 0;

    if (exists && S_ISDIR (status.st_mode))
        throw failure ("it is a directory");

    writesThrough = exists && ! S_ISREG (status.st_mode);
    std::string folderPath;

    if (writesThrough)
    {
        if (::access (destination.c_str(), W_OK) != 0)
            throw failure (std::strerror (errno));

        // Nothing may be created beside a device: the file waits in the temporary folder.
        const auto* temporaryFolder = std::getenv ("TMPDIR");
        folderPath = temporaryFolder != nullptr && *temporaryFolder != 0 ? temporaryFolder : "/tmp";
    }
    else
    {
        folderPath = folderOf (destination);

        if (::stat (folderPath.c_str(), &status) != 0 || ! S_ISDIR (status.st_mode))
            throw failure ("its folder does not exist");
    }

    folder = ::open (folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);

    if (folder < 0)
        throw failure (std::strerror (errno));

    const TemporaryNames names (nameOf (destination));
    removeLeftovers (folder, names);

    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        temporaryName = names.make();
        descriptor = TemporaryFiles::create (folder, temporaryName.c_str(), writesThrough ? 0600 : 0644, entry);

        if (descriptor < 0 && errno != EEXIST)
            break;
    }

    if (descriptor < 0)
    {
        const auto error = errno;
        ::close (folder);
        throw failure (std::strerror (error));
    }

    ::flock (descriptor, LOCK_EX | LOCK_NB);
    stream = std::make_unique<Stream> (descriptor);
}

PendingFile::~PendingFile()
{
    stream.reset();

    if (! moved)
        ::unlinkat (folder, temporaryName.c_str(), 0);

    TemporaryFiles::forget (entry);
    ::close (descriptor);
    ::close (folder);
}

juce::OutputStream& PendingFile::getStream()
{
    return *stream;
}

int PendingFile::releaseDescriptor()
{
    stream.reset();
    return ::fcntl (descriptor, F_DUPFD_CLOEXEC, 0);
}

void PendingFile::commit()
{
    if (stream != nullptr && stream->error != 0)
        throw RenderError ("cannot write " + whatItIs.toStdString() + " '" + FileName::shown (target) + "': " + std::strerror (stream->error));

    stream.reset();

    if (writesThrough)
    {
        writeThroughTarget();
        return;
    }

    keepWhatTheReplacedFileWas();

    if (::renameat (folder, temporaryName.c_str(), folder, nameOf (destination).c_str()) != 0)
        throw RenderError ("cannot move the finished " + whatItIs.toStdString() + " to '" + FileName::shown (target) + "' (" + std::strerror (errno) + ")");

    moved = true;
    TemporaryFiles::forget (entry);
    entry = -1;
}

void PendingFile::keepWhatTheReplacedFileWas()
{
    struct stat old;

    if (::stat (destination.c_str(), &old) != 0 || ! S_ISREG (old.st_mode))
        return;

    // Only root may give a file away; an owner may still pass it to one of their groups.
    if (::fchown (descriptor, old.st_uid, old.st_gid) != 0)
        ::fchown (descriptor, static_cast<uid_t> (-1), old.st_gid);

    // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
    ::fchmod (descriptor, old.st_mode & 07777);
}

void PendingFile::writeThroughTarget()
{
    auto output = -1;

    const auto fail = [&] (const char* step) {
        const auto error = errno;

        if (output >= 0)
            ::close (output);

        throw RenderError ("cannot write " + whatItIs.toStdString() + " through '" + FileName::shown (target) + "' (" + step + ": "
                           + std::strerror (error) + ")");
    };

    // A named pipe waits here for its reader.
    output = ::open (destination.c_str(), O_WRONLY | O_CLOEXEC);

    if (output < 0)
        fail ("open");

    char buffer[65536];
    off_t offset = 0;

    while (true)
    {
        const auto got = ::pread (descriptor, buffer, sizeof (buffer), offset);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            fail ("reading the finished file");

        if (got == 0)
            break;

        offset += got;

        if (! writeAll (output, buffer, static_cast<size_t> (got)))
            fail ("write");
    }

    const auto closed = ::close (output);
    output = -1;

    if (closed != 0)
        fail ("close");
}
