/*
 * Creates a channel's oversampler and sets its filter resonance and wet trim.
 */
#include "ChannelState.h"

namespace plinker
{
ChannelState::ChannelState()
    : oversampler (std::make_unique<ToyOversampler>())
{
    filter.setResonance (filterResonance);
    wetGain.setGainDecibels (wetTrimDecibels);
}
} // namespace plinker
