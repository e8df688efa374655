/*
 * Declares the editor, which holds references, not copies, of the processor and its parameter
 * tree. It therefore must not outlive that processor, and it cannot be copied.
 */
#pragma once

#include "PluginProcessor.h"

class KRPlinkerToyEffectAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    KRPlinkerToyEffectAudioProcessorEditor (KRPlinkerToyEffectAudioProcessor& processorToEdit,
                                            juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics& g) override;

private:
    juce::AudioProcessorValueTreeState& parameterState;
    KRPlinkerToyEffectAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KRPlinkerToyEffectAudioProcessorEditor)
};
