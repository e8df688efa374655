/*
 * Pins down the six float parameters a host sees: their order, IDs, names, ranges, steps, skew and
 * defaults. It also checks that the processor's cached copies of their values start at the
 * defaults and follow the parameter tree. The helpers setPlainValue, plainValue and parameter each
 * take a parameter ID.
 */
#include "ProcessorFixture.h"

namespace
{
struct ParameterRow
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
};

// Rows are in the order the processor exposes its parameters, so row i is compared with parameter
// i.
const ParameterRow parameterTable[] = {
    { "param_toy", "Toy", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f },
    { "param_bit", "Bit", 5.0f, 100.0f, 0.1f, 1.0f, 100.0f },
    { "param_filter", "Filter", 100.0f, 18000.0f, 1.0f, 0.3f, 18000.0f },
    { "input", "Input", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f },
    { "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f },
    { "output", "Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f },
};
} // namespace

TEST (Parameters, SixFloatParametersInHostOrderWithTheirRangesAndDefaults)
{
    KRPlinkerToyEffectAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        const auto& row = parameterTable[i];
        SCOPED_TRACE (row.id);
        // If a parameter is not an AudioParameterFloat, the cast yields null and the assertion
        // stops the test.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->range.start, row.start);
        EXPECT_EQ (p->range.end, row.end);
        EXPECT_EQ (p->range.interval, row.interval);
        EXPECT_EQ (p->range.skew, row.skew);
        EXPECT_FALSE (p->range.symmetricSkew);
        EXPECT_EQ (p->get(), row.defaultValue);
        // The default is also checked a second way, by mapping the normalised default back to
        // plain units, within float tolerance.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (parameters[i]->getDefaultValue()), row.defaultValue);
    }
}

TEST (Parameters, CachedValuesStartAtTheDefaults)
{
    KRPlinkerToyEffectAudioProcessor processor;
    EXPECT_EQ (processor.toyValue, 0.0f);
    EXPECT_EQ (processor.bitcrushValue, 100.0f);
    EXPECT_EQ (processor.filterValue, 18000.0f);
    EXPECT_EQ (processor.inputValue, 0.0f);
    EXPECT_EQ (processor.mixValue, 100.0f);
    EXPECT_EQ (processor.outputValue, 0.0f);
    // No per-channel state exists before preparation.
    EXPECT_TRUE (processor.channelStates.empty());
}

TEST (Parameters, ValuesSnapToTheIntervalFromTheStartAndClampToTheRange)
{
    struct Case
    {
        const char* id;
        float requested;
        float expected;
    };

    // Steps count from the range start. Bit 5.06 lies 0.6 of a 0.1 step above 5, so it rounds to
    // 5.1, while 5.04 rounds down to 5.0. Out-of-range requests clamp to the nearest end, as 250
    // does to 100.
    const Case cases[] = {
        { "param_bit", 5.04f, 5.0f },
        { "param_bit", 5.06f, 5.1f },
        { "param_bit", 2.0f, 5.0f },
        { "param_bit", 250.0f, 100.0f },
        { "param_filter", 440.4f, 440.0f },
        { "param_filter", 99.0f, 100.0f },
        { "param_filter", 1e6f, 18000.0f },
        { "param_toy", -3.0f, 0.0f },
        { "param_toy", 37.46f, 37.5f },
        { "input", -30.0f, -24.0f },
        { "output", 24.5f, 24.0f },
        { "mix", 50.04f, 50.0f },
    };

    KRPlinkerToyEffectAudioProcessor processor;

    for (const auto& c : cases)
    {
        setPlainValue (processor, c.id, c.requested);
        EXPECT_NEAR (plainValue (processor, c.id), c.expected, 1e-4f) << c.id << " set to " << c.requested;
    }
}

TEST (Parameters, FilterSkewGivesTheLowEndMoreTravel)
{
    KRPlinkerToyEffectAudioProcessor processor;
    auto& filter = parameter (processor, "param_filter");

    // With skew 0.3, the midpoint maps to 100 + 17900 * 0.5^(1/0.3), about 100 + 17900 * 0.0992,
    // which is close to 1876. Going the other way, 1000 maps to (900 / 17900)^0.3, about 0.408.
    filter.setValueNotifyingHost (0.5f);
    EXPECT_NEAR (plainValue (processor, "param_filter"), 1876.0f, 1.0f);
    EXPECT_NEAR (filter.convertTo0to1 (1000.0f), 0.408f, 0.001f);
}

TEST (Parameters, ChangingOneParameterRefreshesAllCachedValues)
{
    KRPlinkerToyEffectAudioProcessor processor;

    // Spoil every cached value; one change must bring all six back from the tree.
    for (auto* cached : { &processor.toyValue, &processor.bitcrushValue, &processor.filterValue,
                          &processor.inputValue, &processor.mixValue, &processor.outputValue })
        *cached = -1234.0f;

    setPlainValue (processor, "mix", 40.0f);

    EXPECT_EQ (processor.toyValue, 0.0f);
    EXPECT_EQ (processor.bitcrushValue, 100.0f);
    EXPECT_EQ (processor.filterValue, 18000.0f);
    EXPECT_EQ (processor.inputValue, 0.0f);
    EXPECT_FLOAT_EQ (processor.mixValue, 40.0f);
    EXPECT_EQ (processor.outputValue, 0.0f);
}
