#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Each parameter's identity, range, default and text, written once. The processor's
// layout, listeners and cached values and the editor's controls are all made from it.
namespace ParameterTable
{
struct Parameter
{
    const char* id;
    const char* name;
    float minimum, maximum, interval, skew;
    float defaultValue;
    juce::String (*toText) (float value, int maximumLength);
    float (*fromText) (const juce::String& text);

    juce::NormalisableRange<float> range() const;
};

constexpr size_t numParameters = 6;

// In the order hosts list them: Toy, Bit, Filter, Input, Mix, Output.
const std::array<Parameter, numParameters>& all();

// The parameter with this ID; asserts that there is one.
const Parameter& withID (const juce::String& id);

std::array<const char*, numParameters> allIDs();

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace ParameterTable
