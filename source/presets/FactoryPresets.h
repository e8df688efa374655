#pragma once

#include "Preset.h"

#include <vector>

// The sounds the plug-in ships with, written once: the editor's menu, the VST3 preset
// files, the LV2 presets and plinker-render are all made from this table.
namespace FactoryPresets
{
const std::vector<Preset>& all();
} // namespace FactoryPresets
