/*
 * Builds an 800 by 500 editor that paints its whole area black. It keeps references to the
 * processor and its parameter state but adds no controls.
 */
#include "PluginEditor.h"

KRPlinkerToyEffectAudioProcessorEditor::KRPlinkerToyEffectAudioProcessorEditor (KRPlinkerToyEffectAudioProcessor& processorToEdit,
                                                                                juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (processorToEdit),
      parameterState (state),
      audioProcessor (processorToEdit)
{
    setSize (800, 500);
}

void KRPlinkerToyEffectAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
