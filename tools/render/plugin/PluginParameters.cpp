/*
 * Wraps a hosted plug-in's parameters so a user can reach them by display name or by the plug-in's
 * own ID, and sets them from typed text. The constructor builds two parallel lists: the parameters
 * without the bypass switch and, at the same index, the known ID whose VST3 number matches each
 * one. set, currentNumber and describe all go through find over these lists. When a parameter
 * matches a ParameterTable entry, its units and range come from that entry; otherwise any unit is
 * accepted and no range is checked.
 */
#include "plugin/PluginParameters.h"

#include "ParameterTable.h"
#include "RenderError.h"
#include "plugin/SettingText.h"

namespace
{
constexpr int textLength = 64;

// The number a hosted JUCE plug-in gives a parameter in VST3: derived from its ID text.
juce::String vst3NumberFor (const juce::String& id)
{
    // The hosted side sees only this number, as text, so IDs are compared by converting the ID
    // text and matching the result.
    return juce::String (juce::VST3ClientExtensions::convertJuceParameterId (id, true));
}

// This plug-in's own description of a hosted parameter, found by its ID; nullptr for
// a parameter of another plug-in (--plugin).
const ParameterTable::Parameter* describedInTable (const juce::AudioProcessorParameter& parameter)
{
    // Only hosted parameters carry a VST3 ID; any other kind finds no entry.
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        for (const auto& entry : ParameterTable::all())
            if (hosted->getParameterID() == vst3NumberFor (entry.id))
                return &entry;

    return nullptr;
}

juce::String withUnit (double number, const juce::String& unit)
{
    return juce::String (number) + " " + unit;
}
} // namespace

PluginParameters::PluginParameters (juce::AudioPluginInstance& plugin, const juce::StringArray& knownIds)
{
    // The wrapper's own bypass switch is not an effect setting.
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            parameters.add (parameter);

    for (const auto* parameter : parameters)
    {
        juce::String id;

        // A parameter that no known ID maps to gets an empty ID, which keeps ids the same length
        // as parameters. If two known IDs map to one parameter, the last one wins.
        for (const auto& known : knownIds)
            if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getParameterID() == vst3NumberFor (known))
                    id = known;

        ids.add (id);
    }
}

juce::AudioProcessorParameter* PluginParameters::find (const juce::String& nameOrId) const
{
    // Names match in any case and are cut to 64 characters first, but a known ID must match
    // exactly.
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->getName (textLength).equalsIgnoreCase (nameOrId) || (ids[i].isNotEmpty() && ids[i] == nameOrId))
            return parameters[i];

    // Any ID of the plug-in works, even one its saved state does not list.
    for (auto* parameter : parameters)
        if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == vst3NumberFor (nameOrId))
                return parameter;

    return nullptr;
}

std::string PluginParameters::set (const juce::String& nameOrId, const juce::String& valueText)
{
    auto* parameter = find (nameOrId);

    if (parameter == nullptr)
    {
        juce::StringArray names;

        for (const auto* known : parameters)
            names.add (known->getName (textLength).toLowerCase());

        throw RenderError ("unknown parameter '" + nameOrId.toStdString() + "' (the plug-in has: "
                           + names.joinIntoString (", ").toStdString() + ")");
    }

    // The typed number is only checked here. The plug-in turns the text into a value itself, and
    // the number, already scaled so that "2.5k" is 2500, serves only the range check below.
    const auto* described = describedInTable (*parameter);
    const auto units = SettingText::unitsFor (described != nullptr ? juce::String (described->id) : juce::String());
    const auto number = SettingText::read (valueText, units);

    if (! number)
        throw RenderError ("value '" + valueText.toStdString() + "' for " + parameter->getName (textLength).toStdString()
                           + " is not a number (or a number and its unit: " + units.joinIntoString (", ").toStdString() + ")");

    // The plug-in reads "k" for thousands in lower case only.
    parameter->setValueNotifyingHost (parameter->getValueForText (valueText.toLowerCase()));

    // Parameters outside the table get no range check and never warn. With a table range of 0 to
    // 100, a typed 150 fails the second test, and the warning names 100 as the value used.
    if (described == nullptr || (*number >= described->minimum && *number <= described->maximum))
        return {};

    const auto used = *number < described->minimum ? described->minimum : described->maximum;
    return (nameOrId + "=" + valueText + " is outside " + withUnit (described->minimum, units[0]) + " to "
            + withUnit (described->maximum, units[0]) + "; using " + withUnit (used, units[0]))
        .toStdString();
}

double PluginParameters::currentNumber (const juce::String& nameOrId) const
{
    const auto* parameter = find (nameOrId);

    // An unknown parameter and a current text that does not read as a number both give 0.
    if (parameter == nullptr)
        return 0.0;

    const auto* described = describedInTable (*parameter);
    const auto units = SettingText::unitsFor (described != nullptr ? juce::String (described->id) : juce::String());
    return SettingText::read (parameter->getCurrentValueAsText(), units).value_or (0.0);
}

juce::String PluginParameters::describe() const
{
    juce::String text;
    text << juce::String ("Name").paddedRight (' ', 10) << juce::String ("ID").paddedRight (' ', 15)
         << juce::String ("Range").paddedRight (' ', 18) << juce::String ("Default").paddedRight (' ', 10) << "Current\n";

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& parameter = *parameters[i];
        // The range is the text the parameter shows at both ends of its normalised 0 to 1 span.
        const auto range = parameter.getText (0.0f, textLength) + " to " + parameter.getText (1.0f, textLength);

        text << parameter.getName (textLength).paddedRight (' ', 10)
             << (ids[i].isNotEmpty() ? ids[i] : juce::String ("-")).paddedRight (' ', 15)
             << range.paddedRight (' ', 18)
             << parameter.getText (parameter.getDefaultValue(), textLength).paddedRight (' ', 10)
             << parameter.getCurrentValueAsText() << "\n";
    }

    return text;
}
