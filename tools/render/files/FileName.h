#pragma once

#include <juce_core/juce_core.h>

#include <string>

// File names are bytes, not text: a name from an old archive may hold bytes that are no
// UTF-8 (`caf\xe9.wav`). juce::String holds text only, so each such byte travels inside it
// as a code point of its own from the end of the last private use area (U+10FF80 plus the
// byte's low seven bits), and comes back out as the same byte. A valid name that happens
// to contain those code points has their bytes carried the same way, so that every name
// makes the round trip exactly.
//
// Every juce::File in the renderer holds its name in this form. System calls take
// native(); messages show shown(). JUCE's own file functions would hand the code points
// to the system as they are, so the renderer does its file work through these.
namespace FileName
{
// A name as the system gave it (argv, getcwd).
juce::String fromNative (const char* bytes);

// The bytes to give the system.
std::string native (const juce::String& path);
std::string native (const juce::File& file);

// Any text for a message (UTF-8, names in it included), with each carried byte written
// as `\xE9`.
std::string shown (const std::string& text);
std::string shown (const juce::File& file);

// The working folder, as the system names it.
juce::File currentFolder();

// A file argument as the system opens it, as `cat` would: relative to the working folder,
// and a `..` goes up from wherever the path before it leads, symbolic links followed, not
// by striking out the name before it (as juce::File's text rules do). What comes before the
// last `.` or `..` is resolved by the system; a path it cannot resolve stays as given, so
// that opening it fails as the system says.
juce::File argument (const juce::String& text);

// Follows symbolic links to the path they lead to, existing or not: one more that does not
// exist ends the walk.
std::string followLinks (std::string path);

// What stat() says, following symbolic links.
bool exists (const juce::File& file);
bool isDirectory (const juce::File& file);
} // namespace FileName
