/*
 * Moves the six parameter values between Preset::Values and the processor's state in
 * ParameterTable order: current() reads each raw plain value, and apply() sets each one in plain
 * units, converted to the normalised form the host sees.
 */
#include "PresetParameters.h"

namespace PresetParameters
{
Preset::Values current (juce::AudioProcessorValueTreeState& state)
{
    Preset::Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = state.getRawParameterValue (ParameterTable::all()[i].id)->load();

    return values;
}

void apply (juce::AudioProcessorValueTreeState& state, const Preset::Values& values)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        auto* parameter = state.getParameter (ParameterTable::all()[i].id);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i]));
        parameter->endChangeGesture();
    }
}
} // namespace PresetParameters
