#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a plain horizontal slider as a thin grey bar with rounded ends, a black
// part from the left end up to the value and a round black thumb at the value.
// Every other slider style is left undrawn.
class HorizontalSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HorizontalSliderLookAndFeel();
    ~HorizontalSliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;
};
