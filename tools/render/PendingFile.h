#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A file written under a temporary name and put in place by commit(), so that a run that
// fails half way leaves nothing at the target. A regular target (or one a symbolic link
// leads to) is replaced by a rename beside it; a target that is no regular file, such as
// a device or a named pipe, is never replaced: the finished file is written through it.
class PendingFile
{
public:
    // Throws RenderError when the target cannot be written.
    PendingFile (const juce::File& target, const juce::String& whatItIs);

    // The stream to write to, open from the start; takeStream hands it over to an owner.
    juce::OutputStream& getStream() { return *stream; }
    std::unique_ptr<juce::OutputStream> takeStream() { return std::move (stream); }

    // For writers that open the file by name: closes the stream and gives its path.
    juce::File releaseToPath();

    // Puts the written file in place; the stream must be flushed and closed by then.
    void commit();

    const juce::File& getTarget() const { return target; }

private:
    void writeThroughTarget();

    juce::File target;
    juce::String whatItIs;
    bool writesThrough = false;
    std::unique_ptr<juce::TemporaryFile> temporary; // deletes the unfinished file unless commit() moved it
    std::unique_ptr<juce::OutputStream> stream;
};
