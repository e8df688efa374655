#pragma once

#include "files/PendingFile.h"

#include <juce_core/juce_core.h>

#include <optional>

// Standard input and output for a renderer that reads and writes audio by name (libsndfile
// seeks in most types, and WAV, AIFF and FLAC rewrite their headers at the end): `-` is
// copied to a file in $TMPDIR before the run, and `-o -` is rendered into one there that
// is sent on once complete (PendingFile::Destination::standardOutput). Both are locked
// while the run lives and removed by it, or by the next run after a kill.
class StandardStreams
{
public:
    // Copies all of standard input into a temporary file and returns it. Throws RenderError
    // when standard input is a terminal or cannot be read.
    juce::File copyStandardInput();

    // Throws RenderError when standard output is a terminal: no audio goes there.
    static void refuseTerminalOutput();

    // Whether `file`, opened by that name, is what standard output writes to (-o /dev/stdout,
    // /dev/fd/1 or /proc/self/fd/1): the report then goes to stderr.
    static bool isStandardOutput (const juce::File& file);

private:
    std::optional<PendingFile> input;
};
