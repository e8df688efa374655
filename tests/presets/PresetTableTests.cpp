// The factory preset table, and presets applied to the processor as a host sees it.
#include "ProcessorFixture.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetParameters.h"
#include "presets/UserPresetFolder.h"

#include <gtest/gtest.h>

// Names are compared ignoring case, so two presets that differ only in case count as a duplicate.
// Each value must already sit on its parameter's step, within 1e-4 for float rounding. Exactly one
// preset may equal the defaults.
TEST (FactoryPresets, FifteenToTwentyNamedDescribedPresetsOnTheParametersSteps)
{
    const auto& presets = FactoryPresets::all();
    EXPECT_GE (presets.size(), 15u);
    EXPECT_LE (presets.size(), 20u);

    juce::StringArray names;
    int defaults = 0;

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);

        // Names become file names (.vstpreset) and menu entries.
        EXPECT_TRUE (UserPresetFolder::nameProblem (preset.name).isEmpty()) << UserPresetFolder::nameProblem (preset.name);
        EXPECT_FALSE (names.contains (preset.name, true)) << "twice";
        names.add (preset.name);
        EXPECT_TRUE (preset.description.isNotEmpty());
        EXPECT_TRUE (PresetValues::outOfRange (preset.values).isEmpty()) << PresetValues::outOfRange (preset.values);

        for (size_t i = 0; i < preset.values.size(); ++i)
        {
            const auto& parameter = ParameterTable::all()[i];
            EXPECT_NEAR (parameter.range().snapToLegalValue (preset.values[i]), preset.values[i], 1e-4f) << parameter.id << " is off its step";
        }

        if (preset.values == PresetValues::defaults())
            ++defaults;
    }

    EXPECT_EQ (defaults, 1) << "one preset is the plug-in's defaults";
}

TEST (PresetValues, MatchToTheParametersStepsOnly)
{
    auto values = PresetValues::defaults();
    EXPECT_TRUE (PresetValues::match (values, values));

    // Half a step of each parameter apart is another value; less is the same one.
    for (size_t i = 0; i < values.size(); ++i)
    {
        SCOPED_TRACE (ParameterTable::all()[i].id);
        const auto step = ParameterTable::all()[i].interval;
        auto other = values;
        // Moving 0.4 of a step away still matches, and 0.6 of a step does not, so the cut lies at
        // half a step. With a step of 1 and a value of 10, 9.6 matches 10 but 9.4 does not.
        other[i] -= step * 0.4f;
        EXPECT_TRUE (PresetValues::match (values, other));
        other[i] = values[i] - step * 0.6f;
        EXPECT_FALSE (PresetValues::match (values, other));
        // NaN never matches, not even against a default.
        other[i] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_FALSE (PresetValues::match (values, other));
    }
}

namespace
{
// Gesture begins and ends are kept as "begin N" and "end N" strings, in the order the processor
// reports them. Changed indexes are collected separately and this test does not check them.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.add (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    juce::Array<int> changed;
    juce::StringArray events;
};
} // namespace

TEST (PresetParameters, ApplyingSetsEachParameterInOneGestureThroughTheHost)
{
    KRPlinkerToyEffectAudioProcessor processor;
    GestureCounter host;
    processor.addListener (&host);

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        // The log is cleared for each preset, so the comparison covers this preset's apply call
        // only.
        host.events.clear();
        PresetParameters::apply (processor.parameterState, preset.values);

        juce::StringArray expected;
        // Each parameter's gesture must close before the next one opens, in table order: begin 0,
        // end 0, begin 1, end 1, and so on.
        for (int i = 0; i < (int) ParameterTable::numParameters; ++i)
            expected.addArray (juce::StringArray { "begin " + juce::String (i), "end " + juce::String (i) });

        EXPECT_EQ (host.events, expected);

        const auto current = PresetParameters::current (processor.parameterState);

        for (size_t i = 0; i < current.size(); ++i)
        {
            const auto& parameter = ParameterTable::all()[i];
            // Each value the processor now holds is exactly the snapped preset value, and the
            // plain value the signal chain reads is the same.
            EXPECT_EQ (current[i], parameter.range().snapToLegalValue (preset.values[i])) << parameter.id;
            // What the signal chain reads follows.
            EXPECT_EQ (plainValue (processor, parameter.id), current[i]);
        }

        EXPECT_TRUE (PresetValues::match (current, preset.values));
    }

    // The listener is declared after the processor, so it is destroyed first. Removing it here
    // keeps the processor from holding a pointer to it after it is gone.
    processor.removeListener (&host);
}
