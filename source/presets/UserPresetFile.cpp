/*
 * Reads and writes a user preset's bytes as a small versioned XML document. read() checks, in this
 * order, the size, the UTF-8 and the nesting depth, then the XML, the root tag, the version, one
 * number per parameter and finally the ranges, and stops at the first failure with a message for
 * the user. write() produces the same layout, with numbers that plainNumber() accepts back.
 */
#include "UserPresetFile.h"

#include "state/UntrustedText.h"
#include "state/XmlNestingDepth.h"

#include <cmath>

namespace
{
const char* const rootTag = "PLINKER_PRESET";
const char* const parameterTag = "PARAM";

// Our own files nest two deep; anything deeper is not one of them.
constexpr int maxNesting = 4;

// A plain decimal number such as "-3.5" or "2500"; nothing that reads as a number by
// accident ("12abc"), and no "nan" or "inf".
std::optional<float> plainNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Only digits, signs, points and exponents, with a digit after any leading signs and points:
    // "-.5" passes, while "e5" and "12abc" fail.
    if (trimmed.isEmpty() || trimmed.length() > 32 || ! trimmed.containsOnly ("0123456789.-+eE")
        || ! juce::CharacterFunctions::isDigit (trimmed.trimCharactersAtStart ("+-.")[0]))
        return std::nullopt;

    const auto number = trimmed.getDoubleValue();

    if (! std::isfinite (number))
        return std::nullopt;

    return static_cast<float> (number);
}

juce::String numberText (float value)
{
    // Three decimals, then trailing zeros and the point trimmed: 2500 gives "2500" and -3.5 gives
    // "-3.5"; a tiny negative that rounds to "-0" is written as "0".
    auto text = juce::String (value, 3);

    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text == "-0" ? juce::String ("0") : text;
}

UserPresetFile::Reading problem (const juce::String& why)
{
    return { std::nullopt, {}, why };
}
} // namespace

namespace UserPresetFile
{
Reading read (const void* data, size_t numBytes)
{
    if (numBytes == 0)
        return problem ("the file is empty");

    if (numBytes > maxBytes)
        return problem ("the file is too large to be a preset");

    // Stops at the first zero byte and turns broken UTF-8 sequences into U+FFFD, so the parser
    // gets well-formed text.
    const auto text = textFromUntrustedUTF8 (static_cast<const char*> (data), static_cast<int> (numBytes));

    // Depth is checked on the text, so deeply nested input is turned away before juce::parseXML is
    // called.
    if (xmlNestingDepth (text, maxNesting) > maxNesting)
        return problem ("not a preset file");

    const auto xml = juce::parseXML (text);

    if (xml == nullptr)
        return problem ("damaged or cut short: not readable XML");

    if (xml->getTagName() != rootTag)
        return problem ("not a preset file");

    const auto version = xml->getStringAttribute ("version").trim();

    // Digits only and at most nine of them, so getIntValue cannot overflow an int.
    if (version.isEmpty() || ! version.containsOnly ("0123456789") || version.length() > 9)
        return problem ("the file has no format version");

    // Only the current format is read; a newer file and an older one are refused with different
    // messages.
    if (version.getIntValue() > formatVersion)
        return problem ("made by a newer version of the plug-in (format " + version + ")");

    if (version.getIntValue() < formatVersion)
        return problem ("unknown format version " + version);

    Preset::Values values {};

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto& parameter = ParameterTable::all()[i];
        const juce::XmlElement* element = nullptr;

        // The first element that names the parameter counts, as in the saved state.
        for (const auto* child : xml->getChildWithTagNameIterator (parameterTag))
            if (element == nullptr && child->getStringAttribute ("id") == parameter.id)
                element = child;

        if (element == nullptr)
            return problem (juce::String ("no value for ") + parameter.id + " (damaged or cut short)");

        const auto number = plainNumber (element->getStringAttribute ("value"));

        if (! number)
            return problem (juce::String ("the value for ") + parameter.id + " is not a number");

        values[i] = *number;
    }

    // Ranges are checked only once all six values have been read, and the first parameter outside
    // its range is the one named.
    if (const auto outside = PresetValues::outOfRange (values); outside.isNotEmpty())
        return problem (outside);

    // A missing description reads as empty; a long one is cut to 200 characters.
    return { values, xml->getStringAttribute ("description").substring (0, 200), {} };
}

juce::String write (const Preset::Values& values, const juce::String& description)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("version", formatVersion);

    // An empty description is left out rather than written as an empty attribute.
    if (description.isNotEmpty())
        root.setAttribute ("description", description);

    for (size_t i = 0; i < values.size(); ++i)
    {
        auto* element = root.createNewChildElement (parameterTag);
        element->setAttribute ("id", ParameterTable::all()[i].id);
        element->setAttribute ("value", numberText (values[i]));
    }

    return root.toString();
}
} // namespace UserPresetFile
