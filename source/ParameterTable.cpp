/*
 * Holds the six parameter descriptions in one static table and derives everything else from it.
 * That includes the JUCE range, lookup by ID, the ID list and the host parameter layout. Every
 * function reads the same array, so its order is the order hosts see and the order of IDs
 * returned.
 */
#include "ParameterTable.h"

#include "ParameterIDs.h"
#include "ParameterText.h"

namespace ParameterTable
{
juce::NormalisableRange<float> Parameter::range() const
{
    // Filter's skew of 0.3, below 1, gives more of the knob's travel to low frequencies.
    return { minimum, maximum, interval, skew };
}

const std::array<Parameter, numParameters>& all()
{
    using namespace ParameterText;

    // ID, name, minimum, maximum, interval, skew, default, value to text, text to value
    static const std::array<Parameter, numParameters> parameters { {
        { toyID, toyName, 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, percentToText, textToNumber },
        { bitcrushID, bitcrushName, 5.0f, 100.0f, 0.1f, 1.0f, 100.0f, bitToText, textToNumber },
        { filterID, filterName, 100.0f, 18000.0f, 1.0f, 0.3f, 18000.0f, filterToText, textToFilter },
        { inputID, inputName, -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, decibelsToText, textToNumber },
        { mixID, mixName, 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, percentToText, textToNumber },
        { outputID, outputName, -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, decibelsToText, textToNumber },
    } };

    return parameters;
}

const Parameter& withID (const juce::String& id)
{
    for (const auto& parameter : all())
        if (id == parameter.id)
            return parameter;

    // An unknown ID asserts in debug builds and falls back to the first entry (Toy), so the caller
    // still gets a reference.
    jassertfalse;
    return all().front();
}

std::array<const char*, numParameters> allIDs()
{
    std::array<const char*, numParameters> ids {};

    for (size_t i = 0; i < numParameters; ++i)
        ids[i] = all()[i].id;

    return ids;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& parameter : all())
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { parameter.id, 1 },
                                                                 parameter.name,
                                                                 parameter.range(),
                                                                 parameter.defaultValue,
                                                                 juce::AudioParameterFloatAttributes()
                                                                     .withStringFromValueFunction (parameter.toText)
                                                                     .withValueFromStringFunction (parameter.fromText)));

    return layout;
}
} // namespace ParameterTable
