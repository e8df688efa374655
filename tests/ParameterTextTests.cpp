/*
 * Checks the text conversions of the processor's parameters the way a host reaches them. Each test
 * either turns plain values into display text through getText, or reads text back through
 * getValueForText and maps the normalised result to the plain range, so clamping shows up as a
 * plain value at a range end. Later tests feed non-numbers and extreme floats, and require finite
 * values and non-empty text. A sweep of every parameter then checks that each shown text reads
 * back to the value it came from.
 */
#include "ParameterText.h"
#include "ProcessorFixture.h"

#include <cmath>
#include <limits>

// The text a host shows and reads, asked through the parameters as a host asks.
namespace
{
// Plain value to normalised and out as text with a length limit of 1024, the same path a host
// display takes; the parameter must exist, otherwise the fixture's check fails.
juce::String hostText (KRPlinkerToyEffectAudioProcessor& processor, const char* id, float plain)
{
    auto& p = parameter (processor, id);
    return p.getText (p.convertTo0to1 (plain), 1024);
}

// The text is read into a normalised value and mapped back to the plain range, so a text beyond
// the range comes back as the range end: "-30" for input gives -24.
float valueFromHostText (KRPlinkerToyEffectAudioProcessor& processor, const char* id, const char* text)
{
    auto& p = parameter (processor, id);
    return p.convertFrom0to1 (p.getValueForText (text));
}
} // namespace

TEST (ParameterText, ValueToText)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    // Filter texts switch to kilo form with one decimal from 1000 Hz up, so 1876 rounds to "1.9k"
    // while 999 stays in whole hertz; other parameters show one decimal except at some range ends,
    // such as "0" and "100".
    const Case cases[] = {
        { "param_toy", 0.0f, "0" },
        { "param_toy", 0.1f, "0.1" },
        { "param_toy", 50.0f, "50.0" },
        { "param_toy", 100.0f, "100.0" },
        { "mix", 0.0f, "0" },
        { "mix", 37.5f, "37.5" },
        { "mix", 100.0f, "100.0" },
        { "param_bit", 100.0f, "100" },
        { "param_bit", 99.9f, "99.9" },
        { "param_bit", 5.0f, "5.0" },
        { "param_filter", 18000.0f, "18.0k" },
        { "param_filter", 1000.0f, "1.0k" },
        { "param_filter", 999.0f, "999" },
        { "param_filter", 100.0f, "100" },
        { "param_filter", 2500.0f, "2.5k" },
        { "param_filter", 1876.0f, "1.9k" },
        { "input", 0.0f, "0.0" },
        { "input", -24.0f, "-24.0" },
        { "input", 24.0f, "24.0" },
        { "output", 3.7f, "3.7" },
        { "output", -0.1f, "-0.1" },
    };

    KRPlinkerToyEffectAudioProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (hostText (processor, c.id, c.value), c.text) << c.id << " at " << c.value;
}

TEST (ParameterText, TextToValueIsReadAndClampedToTheRange)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };

    // Unreadable text ends at the lower range end whenever zero lies below it: "" gives 5 for
    // param_bit and "k" gives 100 for the filter. Uppercase "K" is not taken as thousands, so
    // "2.5K" also ends at 100.
    const Case cases[] = {
        { "param_filter", "2.5k", 2500.0f },
        { "param_filter", "18k", 18000.0f },
        { "param_filter", "440", 440.0f },
        { "param_filter", "2.5kHz", 2500.0f },
        { "param_filter", "2.5K", 100.0f },
        { "param_filter", "k", 100.0f },
        { "param_filter", " 1.2k", 1200.0f },
        { "input", "6 dB", 6.0f },
        { "input", "abc", 0.0f },
        { "input", "-30", -24.0f },
        { "mix", "0", 0.0f },
        { "param_toy", "150", 100.0f },
        { "param_bit", "50.0", 50.0f },
        { "param_bit", "", 5.0f },
        { "output", "-3.7 dB", -3.7f },
        // Infinities are numbers beyond either end; only not-a-number reads as 0.
        { "param_toy", "inf", 100.0f },
        { "param_toy", "-inf", 0.0f },
        { "param_filter", "inf", 18000.0f },
        { "param_filter", "-inf", 100.0f },
        { "output", "1e999", 24.0f },
        { "output", "-1e999", -24.0f },
        { "input", "infinity", 24.0f },
        { "param_bit", "1e39", 100.0f },
        { "param_filter", "1e30k", 18000.0f },
        { "param_filter", "infk", 18000.0f },
        { "param_filter", "-1e999k", 100.0f },
        { "param_filter", "nank", 100.0f },
        { "mix", "nan", 0.0f },
        { "output", "-nan", 0.0f },
        { "param_toy", "NaN", 0.0f },
    };

    KRPlinkerToyEffectAudioProcessor processor;

    for (const auto& c : cases)
        EXPECT_NEAR (valueFromHostText (processor, c.id, c.text), c.value, 1e-3f) << c.id << " from \"" << c.text << "\"";
}

TEST (ParameterText, NonNumbersNeverReachAParameterAsNaN)
{
    KRPlinkerToyEffectAudioProcessor processor;

    // Each text is tried on every parameter; the normalised value must be finite before it is set,
    // and the value the state holds afterwards must be finite too.
    for (auto* text : { "nan", "NaN", "-nan", "inf", "-inf", "infinity", "nank", "1e999", "-1e999" })
    {
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto normalised = ranged->getValueForText (text);
            ASSERT_TRUE (std::isfinite (normalised)) << text;
            ranged->setValueNotifyingHost (normalised);
            EXPECT_TRUE (std::isfinite (processor.parameterState.getRawParameterValue (ranged->getParameterID())->load()));
        }
    }
}

TEST (ParameterText, AnyFloatAHostAsksAboutGivesText)
{
    using namespace ParameterText;
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    // Each of the four text functions gets NaN, both infinities and values far outside every
    // range; each must still produce some text.
    for (auto* toText : { percentToText, bitToText, filterToText, decibelsToText })
    {
        for (auto value : { std::numeric_limits<float>::quiet_NaN(), infinity, -infinity, 3.0e38f, -3.0e38f, -2.5e9f, 2.5e9f })
        {
            const auto text = toText (value, 1024);
            EXPECT_FALSE (text.isEmpty()) << value;
        }
    }
}

TEST (ParameterText, EveryShownTextReadsBackToItsValue)
{
    KRPlinkerToyEffectAudioProcessor processor;

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        // Steps of 0.01 across the normalised range; each shown text must fit in five characters
        // and read back near the value it was made from.
        for (float normalised = 0.0f; normalised <= 1.0f; normalised += 0.01f)
        {
            const auto plain = ranged->convertFrom0to1 (normalised);
            const auto text = ranged->getText (normalised, 1024);
            EXPECT_LE (text.length(), 5) << text;
            // Filter texts from 1000 Hz up carry only 100 Hz resolution.
            const auto tolerance = plain >= 1000.0f && ranged->getParameterID() == "param_filter" ? 50.0f : 0.051f;
            EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getValueForText (text)), plain, tolerance) << text;
        }
    }
}
