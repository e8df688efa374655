// plinker-lv2-turtle: writes the LV2 bundle's manifest.ttl, dsp.ttl and ui.ttl from the
// parameter table, so that the ports' names, ranges and defaults are the processor's own.
//
//   plinker-lv2-turtle BUNDLE_FOLDER URI BINARY NAME VENDOR HOMEPAGE EMAIL VERSION
#include "ParameterTable.h"
#include "lv2/Lv2Ports.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <iostream>

namespace
{
// Holds the command-line values in argument order. The binary is URL-escaped by main; name and
// vendor go through quoted, while uri, homepage and email go into <...> references as given.
struct Metadata
{
    juce::String uri, binary, name, vendor, homepage, email, version;
};

// All three files share these eleven prefixes, whether each file uses them or not. The trailing
// blank line separates them from the first statement.
const char* const prefixes = "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// The unit each parameter's value text shows.
juce::String unitOf (const juce::String& id)
{
    // The filter's value text is in hertz.
    if (id == "param_filter")
        return "units:hz";

    // The two gain parameters are in decibels.
    if (id == "input" || id == "output")
        return "units:db";

    // Every other ID, including any ID not listed here, is given as a percentage.
    return "units:pc";
}

// Formats a float as a Turtle decimal or double literal.
juce::String decimal (float value)
{
    char text[32];
    // Nine significant digits are enough to bring any float back exactly. For example, 0.1f prints
    // as 0.100000001.
    std::snprintf (text, sizeof (text), "%.9g", static_cast<double> (value));
    juce::String result (text);
    // Without a '.' or an 'e', Turtle would read the text as an integer. So 20000 becomes
    // "20000.0", while "1e+10" is kept as a double.
    return result.containsAnyOf (".e") ? result : result + ".0";
}

// Backslashes are escaped before quotes; the other order would double the backslashes added for
// the quotes. For example, a"b becomes "a\"b".
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Declares the plug-in and its X11 UI from the same binary. The seeAlso links point hosts at
// dsp.ttl and ui.ttl, which main writes next to this file. The "#ui" subject must match dsp.ttl's
// ui:ui and the subject in ui.ttl.
juce::String manifest (const Metadata& m)
{
    return juce::String (prefixes)
        + "<" + m.uri + ">\n"
        + "\ta lv2:Plugin ;\n"
        + "\tlv2:binary <" + m.binary + "> ;\n"
        + "\trdfs:seeAlso <dsp.ttl> .\n\n"
        + "<" + m.uri + "#ui>\n"
        + "\ta ui:X11UI ;\n"
        + "\tui:binary <" + m.binary + "> ;\n"
        + "\trdfs:seeAlso <ui.ttl> .\n";
}

// One bracketed audio port. For example, input with channel 1 gives symbol "audio_in_2", name
// "Input Right", group <uri#input> and designation pg:right. Any channel other than 0 is named and
// designated right.
juce::String audioPort (const Metadata& m, uint32_t index, bool input, uint32_t channel)
{
    const auto direction = input ? juce::String ("in") : juce::String ("out");
    return juce::String ("\t[\n")
        + "\t\ta lv2:" + (input ? "InputPort" : "OutputPort") + " , lv2:AudioPort ;\n"
        + "\t\tlv2:index " + juce::String (index) + " ;\n"
        + "\t\tlv2:symbol \"audio_" + direction + "_" + juce::String (channel + 1) + "\" ;\n"
        + "\t\tlv2:name \"" + (input ? "Input " : "Output ") + (channel == 0 ? "Left" : "Right") + "\" ;\n"
        + "\t\tpg:group <" + m.uri + "#" + direction + "put> ;\n"
        + "\t\tlv2:designation pg:" + (channel == 0 ? "left" : "right") + "\n"
        + "\t]";
}

// One control port whose symbol, name, default and bounds all come from the parameter table entry,
// so the host sees the processor's own values.
juce::String parameterPort (uint32_t index, const ParameterTable::Parameter& parameter)
{
    auto port = juce::String ("\t[\n")
        + "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        + "\t\tlv2:index " + juce::String (index) + " ;\n"
        + "\t\tlv2:symbol " + quoted (parameter.id) + " ;\n"
        + "\t\tlv2:name " + quoted (parameter.name) + " ;\n"
        + "\t\tlv2:default " + decimal (parameter.defaultValue) + " ;\n"
        + "\t\tlv2:minimum " + decimal (parameter.minimum) + " ;\n"
        + "\t\tlv2:maximum " + decimal (parameter.maximum) + " ;\n"
        + "\t\tunits:unit " + unitOf (parameter.id);

    // A skewed range spreads its low end as a logarithmic one does: hosts' own sliders
    // then move as the editor's.
    if (parameter.skew < 1.0f && parameter.minimum > 0.0f)
        port += " ;\n\t\tlv2:portProperty pprops:logarithmic";

    // The comma between ports is added by the caller's join, not here.
    return port + "\n\t]";
}

// Writes the project, the two port groups and the plug-in with every port.
juce::String dsp (const Metadata& m)
{
    // A missing part reads as an empty string, which gives 0. So "1.2.3" gives minor 1020 and
    // micro 30, while "2" gives 2000 and 0.
    auto version = juce::StringArray::fromTokens (m.version, ".", {});
    const auto minor = 1000 * version[0].getIntValue() + 10 * version[1].getIntValue();
    const auto micro = 10 * version[2].getIntValue();

    auto text = juce::String (prefixes)
        + "<" + m.uri + "#project>\n"
        + "\ta doap:Project ;\n"
        + "\tdoap:name " + quoted (m.name) + " ;\n"
        + "\tdoap:homepage <" + m.homepage + "> ;\n"
        + "\tdoap:maintainer [\n"
        + "\t\ta foaf:Person ;\n"
        + "\t\tfoaf:name " + quoted (m.vendor) + " ;\n"
        + "\t\tfoaf:homepage <" + m.homepage + "> ;\n"
        + "\t\tfoaf:mbox <mailto:" + m.email + ">\n"
        + "\t] .\n\n";

    // Declares <uri#input> and <uri#output>, the groups that audioPort's pg:group refers to.
    for (const auto* direction : { "in", "out" })
        text += "<" + m.uri + "#" + direction + "put>\n"
            + "\ta pg:StereoGroup , pg:" + (juce::String (direction) == "in" ? "InputGroup" : "OutputGroup") + " ;\n"
            + "\tlv2:name \"" + (juce::String (direction) == "in" ? "Input" : "Output") + "\" ;\n"
            + "\tlv2:symbol \"" + direction + "put\" .\n\n";

    // LV2 takes an odd minor or micro version for a development build: a release's
    // is 1000 * major + 10 * minor and 10 * patch, always even and always growing.
    text += "<" + m.uri + ">\n"
        + "\ta lv2:Plugin , lv2:DistortionPlugin ;\n"
        + "\tlv2:project <" + m.uri + "#project> ;\n"
        + "\tdoap:name " + quoted (m.name) + " ;\n"
        + "\tlv2:minorVersion " + juce::String (minor) + " ;\n"
        + "\tlv2:microVersion " + juce::String (micro) + " ;\n"
        + "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
        + "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
        + "\tui:ui <" + m.uri + "#ui> ;\n"
        + "\tlv2:port\n";

    // The ports are gathered here and joined at the end, so that lv2:port takes one
    // comma-separated list.
    juce::StringArray ports;

    // Input port c gets index firstAudioInput + c.
    for (uint32_t c = 0; c < Lv2Ports::numAudioChannels; ++c)
        ports.add (audioPort (m, Lv2Ports::firstAudioInput + c, true, c));

    // Output port c gets index firstAudioOutput + c.
    for (uint32_t c = 0; c < Lv2Ports::numAudioChannels; ++c)
        ports.add (audioPort (m, Lv2Ports::firstAudioOutput + c, false, c));

    const auto& table = ParameterTable::all();

    // Parameter i gets index firstParameter + i, so the table's order fixes the port numbers;
    // reordering the table renumbers the ports.
    for (uint32_t i = 0; i < table.size(); ++i)
        ports.add (parameterPort (Lv2Ports::firstParameter + i, table[i]));

    // The lv2:enabled designation lets a host's bypass drive this toggled port. Its default of 1
    // means enabled.
    ports.add (juce::String ("\t[\n")
               + "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
               + "\t\tlv2:index " + juce::String (Lv2Ports::enabled) + " ;\n"
               + "\t\tlv2:symbol \"enabled\" ;\n"
               + "\t\tlv2:name \"Enabled\" ;\n"
               + "\t\tlv2:designation lv2:enabled ;\n"
               + "\t\tlv2:portProperty lv2:toggled ;\n"
               + "\t\tlv2:default 1 ;\n"
               + "\t\tlv2:minimum 0 ;\n"
               + "\t\tlv2:maximum 1\n"
               + "\t]");

    // The " ." after the last port ends the plug-in statement.
    return text + ports.joinIntoString (" ,\n") + " .\n";
}

// Declares the UI's required and optional features. It also subscribes the UI to a float
// notification for each parameter port; the audio ports and the enabled port are not included.
juce::String ui (const Metadata& m)
{
    auto text = juce::String (prefixes)
        + "<" + m.uri + "#ui>\n"
        + "\ta ui:X11UI ;\n"
        + "\tlv2:requiredFeature ui:parent , <http://lv2plug.in/ns/ext/instance-access> ;\n"
        + "\tlv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , ui:idleInterface ;\n"
        + "\tlv2:extensionData ui:idleInterface ;\n"
        + "\tui:portNotification\n";

    juce::StringArray notifications;

    // Each parameter port is named by its ID, the same symbol parameterPort gives it.
    for (const auto& parameter : ParameterTable::all())
        notifications.add ("\t\t[\n\t\t\tui:plugin <" + m.uri + "> ;\n\t\t\tlv2:symbol " + quoted (parameter.id)
                           + " ;\n\t\t\tui:protocol ui:floatProtocol\n\t\t]");

    // Entries are separated by commas, and the statement closes with " .".
    return text + notifications.joinIntoString (" ,\n") + " .\n";
}

// Reports the file on failure, so the caller only has to combine the results.
bool write (const juce::File& file, const juce::String& text)
{
    // Writes plain text with no byte-order mark and "\n" line endings on every platform.
    if (file.replaceWithText (text, false, false, "\n"))
        return true;

    std::cerr << "plinker-lv2-turtle: cannot write " << file.getFullPathName() << "\n";
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    // Exactly eight arguments are needed; anything else exits with 2.
    if (argc != 9)
    {
        std::cerr << "usage: plinker-lv2-turtle BUNDLE_FOLDER URI BINARY NAME VENDOR HOMEPAGE EMAIL VERSION\n";
        return 2;
    }

    // A relative bundle path is taken from the working directory.
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // The binary's name goes into a URI reference relative to the bundle.
    const Metadata m { argv[2], juce::URL::addEscapeChars (argv[3], false), argv[4], argv[5], argv[6], argv[7], argv[8] };

    // A folder that already exists is accepted.
    if (! bundle.createDirectory())
    {
        std::cerr << "plinker-lv2-turtle: cannot make " << bundle.getFullPathName() << "\n";
        return 1;
    }

    // The && stops at the first failure: if manifest.ttl cannot be written, dsp.ttl and ui.ttl are
    // not tried, and only that one failure is reported.
    const auto written = write (bundle.getChildFile ("manifest.ttl"), manifest (m))
        && write (bundle.getChildFile ("dsp.ttl"), dsp (m))
        && write (bundle.getChildFile ("ui.ttl"), ui (m));
    // Exits with 0 when all three files were written, and 1 otherwise.
    return written ? 0 : 1;
}
