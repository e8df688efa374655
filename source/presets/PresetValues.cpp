#include "Preset.h"

#include <cmath>

namespace PresetValues
{
// Builds a setting from each parameter's default value, in the table's order.
Preset::Values defaults()
{
    Preset::Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = ParameterTable::all()[i].defaultValue;

    return values;
}

bool match (const Preset::Values& a, const Preset::Values& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (! (std::abs (a[i] - b[i]) < ParameterTable::all()[i].interval * 0.5f))
            return false;

    return true;
}

juce::String outOfRange (const Preset::Values& values)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto& parameter = ParameterTable::all()[i];

        // Written as a negated test so that a NaN, which fails both comparisons, is reported as
        // out of range.
        if (! (values[i] >= parameter.minimum && values[i] <= parameter.maximum))
            return juce::String (parameter.id) + " is outside " + juce::String (parameter.minimum) + " to " + juce::String (parameter.maximum);
    }

    return {};
}
} // namespace PresetValues
