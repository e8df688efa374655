#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

// Helpers to drive the processor the way a host does: through its parameters.
inline juce::RangedAudioParameter& parameter (KRPlinkerToyEffectAudioProcessor& processor, const juce::String& id)
{
    auto* p = processor.parameterState.getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}

inline void setPlainValue (KRPlinkerToyEffectAudioProcessor& processor, const juce::String& id, float value)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

inline float plainValue (KRPlinkerToyEffectAudioProcessor& processor, const juce::String& id)
{
    return processor.parameterState.getRawParameterValue (id)->load();
}
