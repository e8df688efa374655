// plinker-lv2-presets BUNDLE URI
//
// Declares the factory presets in the LV2 bundle: writes presets.ttl, one pset:Preset
// per preset with its label, description and the six control port values by symbol
// (the parameter IDs, in plain units), and lists each in manifest.ttl, where hosts look
// for them. Run again, it replaces what it wrote before.
#include "presets/FactoryPresets.h"

#include <iostream>

namespace
{
const char* const beginMarker = "# Factory presets (written by plinker-lv2-presets)";
const char* const presetsFile = "presets.ttl";

juce::String literal (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Hosts keep a preset's URI in their projects: it follows the name, which never changes.
juce::String presetURI (const juce::String& pluginURI, const juce::String& name)
{
    juce::String slug;

    for (auto character : name.toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit (character) ? juce::String::charToString (character) : juce::String ("-"));

    while (slug.contains ("--"))
        slug = slug.replace ("--", "-");

    return "<" + pluginURI + "/presets/" + slug.trimCharactersAtStart ("-").trimCharactersAtEnd ("-") + ">";
}

juce::String number (float value)
{
    auto text = juce::String (value, 3).trimCharactersAtEnd ("0");
    return text.endsWithChar ('.') ? text + "0" : text;
}

const char* const prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";

juce::String presetsText (const juce::String& pluginURI)
{
    juce::String text;
    text << prefixes;

    for (const auto& preset : FactoryPresets::all())
    {
        text << "\n"
             << presetURI (pluginURI, preset.name) << "\n"
             << "    a pset:Preset ;\n"
             << "    lv2:appliesTo <" << pluginURI << "> ;\n"
             << "    rdfs:label " << literal (preset.name) << " ;\n"
             << "    rdfs:comment " << literal (preset.description) << " ;\n"
             << "    lv2:port";

        for (size_t i = 0; i < preset.values.size(); ++i)
        {
            const auto& parameter = ParameterTable::all()[i];
            text << (i == 0 ? " [\n" : " , [\n")
                 << "        lv2:symbol " << literal (parameter.id) << " ;\n"
                 << "        pset:value " << number (parameter.range().snapToLegalValue (preset.values[i])) << "\n"
                 << "    ]";
        }

        text << " .\n";
    }

    return text;
}

juce::String manifestEntries (const juce::String& pluginURI)
{
    juce::String text;
    text << "\n"
         << beginMarker << "\n";

    for (const auto& preset : FactoryPresets::all())
        text << presetURI (pluginURI, preset.name) << "\n"
             << "    a <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
             << "    <http://lv2plug.in/ns/lv2core#appliesTo> <" << pluginURI << "> ;\n"
             << "    <http://www.w3.org/2000/01/rdf-schema#seeAlso> <" << presetsFile << "> .\n";

    return text;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: plinker-lv2-presets BUNDLE URI\n";
        return 2;
    }

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const juce::String pluginURI (argv[2]);
    const auto manifest = bundle.getChildFile ("manifest.ttl");

    if (! manifest.existsAsFile())
    {
        std::cerr << "plinker-lv2-presets: error: no manifest.ttl in " << bundle.getFullPathName() << std::endl;
        return 1;
    }

    // The entries go last; any earlier copy of them is dropped first.
    auto text = manifest.loadFileAsString();
    text = text.upToFirstOccurrenceOf (juce::String ("\n") + beginMarker, false, false).trimEnd() + "\n" + manifestEntries (pluginURI);

    if (! bundle.getChildFile (presetsFile).replaceWithText (presetsText (pluginURI)) || ! manifest.replaceWithText (text))
    {
        std::cerr << "plinker-lv2-presets: error: cannot write into " << bundle.getFullPathName() << std::endl;
        return 1;
    }

    return 0;
}
