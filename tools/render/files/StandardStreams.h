#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Standard input and output as files, for a renderer that reads and writes audio by name
// (libsndfile seeks in most types, and WAV, AIFF and FLAC rewrite their headers at the
// end): `-` is copied to a file before the run, and `-o -` is rendered into a file that is
// sent to standard output once complete. Both are temporary files in $TMPDIR, listed with
// TemporaryFiles so that a signal removes them too, and removed when this object goes.
class StandardStreams
{
public:
    StandardStreams() = default;
    ~StandardStreams();

    StandardStreams (const StandardStreams&) = delete;
    StandardStreams& operator= (const StandardStreams&) = delete;

    // Copies all of standard input into a file and returns it. Throws RenderError when
    // standard input is a terminal or cannot be read.
    juce::File copyStandardInput();

    // The file to render into for standard output, with the type's extension ("flac").
    // Throws RenderError when standard output is a terminal.
    juce::File standardOutputFile (const juce::String& extension);

    // Writes the finished standard output file to standard output. Throws RenderError when
    // that fails, such as when the reading end of a pipe went away.
    void sendToStandardOutput();

private:
    struct Temporary
    {
        juce::File file;
        int entry = -1;
    };

    // A new, empty file of ours in $TMPDIR; its descriptor, to be closed by the caller.
    int makeTemporary (Temporary& temporary, const std::string& role);

    int folder = -1;
    std::string folderPath;
    Temporary input, output;
};
