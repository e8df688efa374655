#pragma once

#include "../ParameterTable.h"

#include <cstdint>

// The LV2 plug-in's port indices. The Turtle writer and the plug-in both take them from
// here; hosts key saved values on the symbols, so indices may move, symbols may not.
namespace Lv2Ports
{
constexpr uint32_t numAudioChannels = 2;
constexpr uint32_t firstAudioInput = 0;
constexpr uint32_t firstAudioOutput = firstAudioInput + numAudioChannels;

// One control input per parameter, in ParameterTable order, its symbol the parameter ID.
constexpr uint32_t firstParameter = firstAudioOutput + numAudioChannels;
constexpr uint32_t enabled = firstParameter + static_cast<uint32_t> (ParameterTable::numParameters);
// Index 11 was a latency output (always 0); hosts that read a declared latency port of an
// instance they have not kept (Audacity 2.4) crash, so there is none. A new port takes 12.
constexpr uint32_t count = enabled + 1;
} // namespace Lv2Ports
