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
constexpr uint32_t latency = enabled + 1;
constexpr uint32_t count = latency + 1;
} // namespace Lv2Ports
