#pragma once

#include "PluginProcessor.h"

// Reads and sets parameters in their own units, the way a host does.
namespace ParameterAccess
{
inline juce::RangedAudioParameter& parameter (KRPlinkerToyEffectAudioProcessor& processor, const juce::String& id)
{
    return *processor.parameterState.getParameter (id);
}

inline float value (KRPlinkerToyEffectAudioProcessor& processor, const juce::String& id)
{
    return processor.parameterState.getRawParameterValue (id)->load();
}

inline void set (KRPlinkerToyEffectAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}
} // namespace ParameterAccess
