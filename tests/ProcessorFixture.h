#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <optional>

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

// Wraps XML text the way the plug-in stores it: magic, length, text, zero byte.
inline juce::MemoryBlock stateBlock (const juce::String& xml, std::optional<juce::uint32> lengthField = std::nullopt)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (lengthField.value_or (static_cast<juce::uint32> (xml.getNumBytesAsUTF8()))));
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    out.flush();
    return block;
}
