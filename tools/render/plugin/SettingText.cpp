/*
 * Maps parameter IDs to the units they accept and reads typed values against those units.
 */
#include "plugin/SettingText.h"

#include "ParameterIDs.h"

namespace SettingText
{
juce::StringArray unitsFor (const juce::String& parameterId)
{
    if (parameterId == toyID || parameterId == bitcrushID || parameterId == mixID)
        return { "%" };

    if (parameterId == filterID)
        return { "Hz", "k", "kHz" };

    if (parameterId == inputID || parameterId == outputID)
        return { "dB" };

    return { "%", "Hz", "k", "kHz", "dB" };
}

std::optional<double> read (const juce::String& text, const juce::StringArray& units)
{
    auto rest = text.getCharPointer().findEndOfWhitespace();

    if (*rest == '+' || *rest == '-')
        ++rest;

    if (*rest == '.')
        ++rest;

    // A sign and a leading point may come first, but a digit must follow, so "-.5 dB" reads while
    // "dB" and "abc" do not.
    if (! juce::CharacterFunctions::isDigit (*rest))
        return std::nullopt;

    auto afterNumber = text.getCharPointer();
    const auto number = juce::CharacterFunctions::readDoubleValue (afterNumber);
    const auto unit = juce::String (afterNumber).trim();

    if (unit.isEmpty())
        return number;

    // Units compare in any case. A unit starting with "k" multiplies by 1000, so "2.5k" gives
    // 2500.
    if (! units.contains (unit, true))
        return std::nullopt;

    return unit.startsWithIgnoreCase ("k") ? number * 1000.0 : number;
}
} // namespace SettingText
