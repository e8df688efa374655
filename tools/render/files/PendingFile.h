#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>

// A file written under a temporary name and put in place by commit(), so that a run that
// fails half way, or is interrupted, leaves nothing at the target. A regular target (or
// one a symbolic link leads to) is replaced by a rename beside it, and the new file keeps
// the old one's permissions, and its owner and group where the process may set them; a
// target that is no regular file, such as a device or a named pipe, is never replaced:
// the finished file waits in the temporary folder and is written through it.
//
// The temporary is named `.STEM.plinker-XXXXXXXX.EXT` after the target `STEM.EXT` and
// stays locked while it is written: such a file that nobody holds any more is what a
// killed run left, and the next one over the same target removes it.
//
// Two kinds wait in the temporary folder under fixed names that no process number is part
// of, so that the next run finds what a killed one left there: the render for standard
// output (`-o -`), which commit() writes through descriptor 1, whatever that is (a pipe, a
// file opened for appending), and the copy of standard input, which is never put anywhere.
class PendingFile
{
public:
    enum class Destination
    {
        target,
        standardOutput,
        standardInputCopy
    };

    // Throws RenderError when the target cannot be written. `target` is used only for
    // Destination::target.
    PendingFile (const juce::File& target, const juce::String& whatItIs, Destination destination = Destination::target);
    ~PendingFile();

    PendingFile (const PendingFile&) = delete;
    PendingFile& operator= (const PendingFile&) = delete;

    // The stream to write to, open from the start.
    juce::OutputStream& getStream();

    // For writers that take a file descriptor (libsndfile): a descriptor of the temporary
    // file, for the caller to close. The stream is not used after this.
    int releaseDescriptor();

    // Puts the written file in place; throws RenderError when that fails.
    void commit();

    const juce::File& getTarget() const { return target; }

    // Where the file is written until commit(), for readers that open it by name.
    juce::File getTemporaryFile() const;

private:
    class Stream;

    std::string shownTarget() const;
    void keepWhatTheReplacedFileWas();
    void writeThroughTarget();
    void writeToStandardOutput();
    void copyInto (int output, const std::function<void (const char* step)>& fail);

    juce::File target;
    juce::String whatItIs;
    Destination kind;
    std::string destination; // the target's path with links followed, as the system names it
    bool writesThrough = false;
    bool moved = false;
    std::string folderPath;
    int folder = -1;     // where the temporary is
    int descriptor = -1; // the temporary, open and locked until it is gone
    int entry = -1;      // in TemporaryFiles
    std::string temporaryName;
    std::unique_ptr<Stream> stream;
};
