#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws a rotary knob as a black disc with a thin white ring and a white dot
// that travels on a circle inside the disc to show the value.
class SmallKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SmallKnobLookAndFeel();
    ~SmallKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
};
