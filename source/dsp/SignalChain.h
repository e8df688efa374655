#pragma once

#include "BlockSettings.h"
#include "ChannelState.h"

namespace plinker
{
// Runs each channel's samples through the chain, in place:
//
//   dry = input gain * x
//   wet = trim * Filter (Bit (Toy (dry)))
//   out = output gain * (mix * wet + (1 - mix) * dry)
//
// states[c] belongs to samples[c]; dry[c] is scratch for numSamples samples. Channels are
// independent: processing them together or one at a time gives the same bits. Nothing is
// allocated. Call with denormals flushed: the filters then never slow down on tiny values.
void processChannels (ChannelState* const* states,
                      float* const* samples,
                      float* const* dry,
                      int numChannels,
                      int numSamples,
                      const BlockSettings& settings) noexcept;
} // namespace plinker
