/*
 * Collects a hosted plug-in's parameters, leaving out its bypass switch, and lets callers find
 * them by name or ID text, set them from text, and print them as a table. The constructor fills
 * ids in parallel with parameters: ids[i] is the known ID whose VST3 number matches parameters[i],
 * or empty when none does. find and describe depend on that pairing by index.
 */
#include "PluginParameters.h"

#include "RenderError.h"

namespace
{
// The maximum length of the name and value text requested from the plug-in.
constexpr int textLength = 64;

// The number a hosted JUCE plug-in gives a parameter in VST3: derived from its ID text.
juce::String vst3NumberFor (const juce::String& id)
{
    // Converting the ID text the same way a JUCE plug-in does lets it be compared with the number
    // the host reports.
    return juce::String (juce::VST3ClientExtensions::convertJuceParameterId (id, true));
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

        // When several known IDs match, the last one wins; a parameter that is not a
        // HostedAudioProcessorParameter keeps an empty ID.
        for (const auto& known : knownIds)
            if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter))
                if (hosted->getParameterID() == vst3NumberFor (known))
                    id = known;

        ids.add (id);
    }
}

bool PluginParameters::startsWithNumber (const juce::String& text)
{
    // Accepts an optional sign, then an optional dot, then a digit: "-0.5", ".5" and "3 dB" pass,
    // while "dB" and "-" fail. Any trailing units are left for getValueForText.
    auto rest = text.trimStart();

    if (rest.startsWithChar ('+') || rest.startsWithChar ('-'))
        rest = rest.substring (1);

    if (rest.startsWithChar ('.'))
        rest = rest.substring (1);

    return juce::CharacterFunctions::isDigit (rest[0]);
}

juce::AudioProcessorParameter* PluginParameters::find (const juce::String& nameOrId) const
{
    // A name matches ignoring case and an ID must match exactly; the first parameter in order that
    // matches is returned.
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

void PluginParameters::set (const juce::String& nameOrId, const juce::String& valueText)
{
    auto* parameter = find (nameOrId);

    if (parameter == nullptr)
    {
        // The error lists every parameter name in lower case, so the user can see what the plug-in
        // accepts.
        juce::StringArray names;

        for (const auto* known : parameters)
            names.add (known->getName (textLength).toLowerCase());

        throw RenderError ("unknown parameter '" + nameOrId.toStdString() + "' (the plug-in has: "
                           + names.joinIntoString (", ").toStdString() + ")");
    }

    if (! startsWithNumber (valueText))
        throw RenderError ("value '" + valueText.toStdString() + "' for " + parameter->getName (textLength).toStdString()
                           + " is not a number");

    // getValueForText turns the text into the normalised value that setValueNotifyingHost expects.
    parameter->setValueNotifyingHost (parameter->getValueForText (valueText));
}

juce::String PluginParameters::describe() const
{
    juce::String text;
    // paddedRight never truncates, so an entry longer than its column pushes the later columns to
    // the right.
    text << juce::String ("Name").paddedRight (' ', 10) << juce::String ("ID").paddedRight (' ', 15)
         << juce::String ("Range").paddedRight (' ', 18) << juce::String ("Default").paddedRight (' ', 10) << "Current\n";

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& parameter = *parameters[i];
        // The range shows the plug-in's text for normalised 0 and 1, for example its minimum and
        // maximum with units.
        const auto range = parameter.getText (0.0f, textLength) + " to " + parameter.getText (1.0f, textLength);

        text << parameter.getName (textLength).paddedRight (' ', 10)
             << (ids[i].isNotEmpty() ? ids[i] : juce::String ("-")).paddedRight (' ', 15)
             << range.paddedRight (' ', 18)
             << parameter.getText (parameter.getDefaultValue(), textLength).paddedRight (' ', 10)
             << parameter.getCurrentValueAsText() << "\n";
    }

    return text;
}
