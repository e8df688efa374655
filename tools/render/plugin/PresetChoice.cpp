/*
 * Resolves a typed preset name against the factory presets and the user preset folder, and lists
 * both. find tries factory presets first and then user files, each by case-insensitive name, so a
 * user preset that shares a factory name is never chosen. When nothing matches, every name seen
 * feeds an edit-distance search for the hint.
 */
#include "plugin/PresetChoice.h"

#include "RenderError.h"
#include "presets/FactoryPresets.h"
#include "presets/UserPresetFolder.h"

#include <algorithm>

namespace
{
constexpr int maxCloseMatches = 5;

// Edits (insert, delete, replace a character) from one text to the other.
int editDistance (const juce::String& a, const juce::String& b)
{
    // Only two rows of the edit-distance table are kept. After each swap, previous holds row i, so
    // its last cell is the distance between all of a and all of b; for "toy" and "tiy" that is 1.
    std::vector<int> previous (static_cast<size_t> (b.length()) + 1), row (previous.size());

    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = static_cast<int> (j);

    for (int i = 1; i <= a.length(); ++i)
    {
        row[0] = i;

        for (int j = 1; j <= b.length(); ++j)
        {
            const auto replace = previous[static_cast<size_t> (j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // Takes the cheapest of deleting, inserting or replacing.
            row[static_cast<size_t> (j)] = std::min ({ previous[static_cast<size_t> (j)] + 1, row[static_cast<size_t> (j - 1)] + 1, replace });
        }

        std::swap (previous, row);
    }

    return previous.back();
}

juce::StringArray closeMatches (const juce::String& name, const juce::StringArray& known)
{
    const auto wanted = name.toLowerCase();
    std::vector<std::pair<int, juce::String>> scored;

    for (const auto& candidate : known)
    {
        const auto lower = candidate.toLowerCase();
        const auto distance = editDistance (wanted, lower);
        // A candidate counts as close within max(2, length/3) edits, which allows 3 for a
        // 9-character name, or when it contains a typed text of at least 3 characters.
        const auto isClose = distance <= std::max (2, lower.length() / 3) || (wanted.length() >= 3 && lower.contains (wanted));

        if (isClose)
            scored.emplace_back (distance, candidate);
    }

    // The sort is stable, so equal distances keep the factory-then-user order.
    std::stable_sort (scored.begin(), scored.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::StringArray matches;

    for (const auto& [distance, candidate] : scored)
        if (matches.size() < maxCloseMatches)
            matches.add (candidate);

    return matches;
}
} // namespace

namespace PresetChoice
{
Preset find (const juce::String& name)
{
    const auto wanted = name.trim();
    juce::StringArray known;

    for (const auto& preset : FactoryPresets::all())
    {
        if (preset.name.equalsIgnoreCase (wanted))
            return preset;

        known.add (preset.name);
    }

    for (const auto& entry : UserPresetFolder::list())
    {
        if (entry.preset.name.equalsIgnoreCase (wanted))
        {
            // A broken user file is an error only when chosen by name; describeAll lists it with
            // its problem instead.
            if (entry.problem.isNotEmpty())
                throw RenderError ("user preset '" + entry.preset.name.toStdString() + "' (" + entry.file.getFullPathName().toStdString()
                                   + ") cannot be used: " + entry.problem.toStdString());

            return entry.preset;
        }

        known.add (entry.preset.name);
    }

    const auto matches = closeMatches (wanted, known);
    const auto hint = matches.isEmpty() ? juce::String ("--list-presets shows them all")
                                        : "close matches: " + matches.joinIntoString (", ");

    throw RenderError ("unknown preset '" + wanted.toStdString() + "' (" + hint.toStdString() + ")");
}

juce::String describeAll()
{
    juce::String text;
    text << juce::String ("Name").paddedRight (' ', 24) << juce::String ("Kind").paddedRight (' ', 9) << "Description\n";

    const auto line = [&text] (const juce::String& name, const char* kind, const juce::String& description) {
        // Each name gets 23 columns plus a space, so a name that fills the 24-column header still
        // stays apart from its kind.
        text << name.paddedRight (' ', 23) << " " << juce::String (kind).paddedRight (' ', 9) << description << "\n";
    };

    for (const auto& preset : FactoryPresets::all())
        line (preset.name, "factory", preset.description);

    for (const auto& entry : UserPresetFolder::list())
    {
        auto description = entry.preset.description.isNotEmpty() ? entry.preset.description : juce::String ("-");

        if (entry.problem.isNotEmpty())
            description = "cannot be used: " + entry.problem;

        line (entry.preset.name, "user", description);
    }

    return text;
}
} // namespace PresetChoice
