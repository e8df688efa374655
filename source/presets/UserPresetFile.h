#pragma once

#include "Preset.h"

#include <optional>

// The file a user preset is kept in: a short XML document that names the six values by
// parameter ID, under a format version, so that a person can read it and a later
// version of the plug-in can tell what it holds.
//
//   <PLINKER_PRESET version="1">
//     <PARAM id="param_toy" value="60"/>
//     ...
//   </PLINKER_PRESET>
namespace UserPresetFile
{
constexpr int formatVersion = 1;

// Larger files are not read at all: a preset is a few hundred bytes.
constexpr size_t maxBytes = 64 * 1024;

struct Reading
{
    std::optional<Preset::Values> values;
    juce::String description;
    juce::String problem; // why there are no values, in words for the user
};

// Reads a file's bytes, whatever they are; never throws.
Reading read (const void* data, size_t numBytes);

juce::String write (const Preset::Values& values, const juce::String& description = {});
} // namespace UserPresetFile
