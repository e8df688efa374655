#pragma once

#include "BlockSettings.h"
#include "ChannelState.h"

namespace plinker
{
// Runs one channel's samples through the chain, in place:
//
//   dry = input gain * x
//   wet = trim * Filter (Bit (Toy (dry)))
//   out = output gain * (mix * wet + (1 - mix) * dry)
//
// `dry` is scratch for numSamples samples. Nothing is allocated. Call with denormals
// flushed: the filters then never slow down on tiny values.
void processChannel (ChannelState& state, float* samples, float* dry, int numSamples, const BlockSettings& settings) noexcept;
} // namespace plinker
