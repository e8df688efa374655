#pragma once

#include "Preset.h"

#include <vector>

// The user's own presets: one file each, named after the preset, in one folder that
// every format and host shares and that updates leave alone:
// $XDG_DATA_HOME/Kobrix Audio/Plinker Lofi Toy Effect/Presets (~/.local/share/... when
// XDG_DATA_HOME is not set). Used on the message thread only.
namespace UserPresetFolder
{
const char* const fileExtension = ".plinkerpreset";

struct Entry
{
    Preset preset; // its values are meaningful only without a problem
    juce::File file;
    juce::String problem; // why the file cannot be used, in words for the user
};

juce::File location();

// Every preset file in the folder, in name order, readable or not; nothing when the
// folder does not exist.
std::vector<Entry> list();

// Empty when `name` can be a preset's name (and its file's), else why not.
juce::String nameProblem (const juce::String& name);

juce::File fileFor (const juce::String& name);

// Writes the preset under `name`, replacing any file of that name; the old file stays
// whole until the new one is complete. Empty on success, else what went wrong.
juce::String save (const juce::String& name, const Preset::Values& values);
} // namespace UserPresetFolder
