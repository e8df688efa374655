#include "HorizontalSliderLookAndFeel.h"

HorizontalSliderLookAndFeel::HorizontalSliderLookAndFeel()
{
    setColour (juce::Slider::trackColourId, juce::Colour::fromString ("FF8a8a8a"));
    setColour (juce::Slider::backgroundColourId, juce::Colours::black);
    setColour (juce::Slider::thumbColourId, juce::Colours::black);
}

HorizontalSliderLookAndFeel::~HorizontalSliderLookAndFeel() = default;

void HorizontalSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                    float sliderPos, float, float,
                                                    juce::Slider::SliderStyle style, juce::Slider&)
{
    if (style != juce::Slider::LinearHorizontal)
        return;

    // Colours come from this look only, so every slider using it looks the same.
    const auto left = (float) x + 4.0f;
    const auto right = (float) (x + width) - 4.0f;
    const auto centreY = (float) y + (float) height * 0.5f;

    g.setColour (findColour (juce::Slider::trackColourId));
    g.fillRoundedRectangle (left, centreY - 2.0f, right - left, 4.0f, 2.0f);

    // The slider spreads its range a few pixels past the bar's ends; keep the value on the bar.
    const auto valueX = sliderPos < left ? left : juce::jmin (sliderPos, right);

    g.setColour (findColour (juce::Slider::backgroundColourId));
    g.fillRoundedRectangle (left, centreY - 2.0f, valueX - left, 4.0f, 2.0f);

    const auto thumbDiameter = (float) (height * 0.9);
    g.setColour (findColour (juce::Slider::thumbColourId));
    g.fillEllipse (valueX - thumbDiameter / 2.0f, centreY - thumbDiameter / 2.0f, thumbDiameter, thumbDiameter);
}
