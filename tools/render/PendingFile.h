#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// A file written under a temporary name beside its target and moved into place by
// commit(), so that a run that fails half way leaves nothing at the target.
class PendingFile
{
public:
    // Throws RenderError when the target cannot be written.
    PendingFile (const juce::File& target, const juce::String& whatItIs);

    // The stream to write to; takeStream hands it over to an owner such as an audio writer.
    juce::OutputStream& getStream() { return *stream; }
    std::unique_ptr<juce::OutputStream> takeStream() { return std::move (stream); }

    // Moves the written file to its target; the stream must be flushed and closed by then.
    void commit();

    const juce::File& getTarget() const { return target; }

private:
    juce::File target;
    juce::String whatItIs;
    juce::TemporaryFile temporary; // deletes the unfinished file unless commit() moved it
    std::unique_ptr<juce::OutputStream> stream;
};
