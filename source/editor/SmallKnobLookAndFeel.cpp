/*
 * The constructor sets the default knob colours, and drawRotarySlider paints each knob. It draws a
 * filled disc, a background arc over the full rotary range, a value arc from the start angle to
 * the current value, a dot at the value angle, and finally a white ring over the disc edge. All
 * sizes come from the drawing area given by the slider. getSliderLayout keeps the LookAndFeel_V4
 * layout unchanged.
 */
#include "SmallKnobLookAndFeel.h"

SmallKnobLookAndFeel::SmallKnobLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, juce::Colours::white);
    // Both arcs are still stroked; a knob given its own colours makes them visible.
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);
}

SmallKnobLookAndFeel::~SmallKnobLookAndFeel() = default;

void SmallKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                             juce::Slider& slider)
{
    // The disc sits at (1, 1) of the component whatever the drawing area's origin.
    const juce::Rectangle<float> disc (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    g.setColour (juce::Colour::fromString ("FF000000"));
    g.fillEllipse (disc);

    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId, false);
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId, false);

    // The arcs use the area inset by 10 px on each side. For example, a 60 x 60 area gives bounds
    // of 40, a centre at 30, a radius of about 18.18, a lineWidth of 8 (capped from 9.09) and an
    // arcRadius of about 15.78. jmax keeps areas under 20 px at a radius of 0 instead of a
    // negative one.
    const auto boundsWidth = (float) juce::jmax (0, width - 20);
    const auto boundsHeight = (float) juce::jmax (0, height - 20);
    const auto centreX = (float) (x + 10) + boundsWidth / 2.0f;
    const auto centreY = (float) (y + 10) + boundsHeight / 2.0f;

    const auto radius = juce::jmin (boundsWidth, boundsHeight) / 2.2f;
    const auto lineWidth = juce::jmin (8.0f, radius * 0.5f);
    const auto arcRadius = radius - lineWidth * 0.3f;
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (outline);
    g.strokePath (backgroundArc, stroke);

    // sliderPos is the value's proportion from 0 to 1 along the rotary range. For example, 0.5
    // gives the angle halfway between start and end.
    const auto valueAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // A disabled knob keeps the background arc but loses the value arc.
    if (slider.isEnabled())
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centreX, centreY, arcRadius, arcRadius, 0.0f, rotaryStartAngle, valueAngle, true);
        g.setColour (fill);
        g.strokePath (valueArc, stroke);
    }

    // The dot shows the value even on a disabled knob.
    const auto dotDiameter = lineWidth * 1.4f;
    // JUCE's arc angles run clockwise from 12 o'clock, while cos and sin start at 3 o'clock.
    // Subtracting halfPi aligns the two, so angle 0 gives (0, -1), which is straight up.
    const juce::Point<float> dotCentre (centreX + arcRadius * std::cos (valueAngle - juce::MathConstants<float>::halfPi),
                                        centreY + arcRadius * std::sin (valueAngle - juce::MathConstants<float>::halfPi));
    g.setColour (slider.findColour (juce::Slider::thumbColourId, false));
    g.fillEllipse (juce::Rectangle<float> (dotDiameter, dotDiameter).withCentre (dotCentre));

    g.setColour (juce::Colours::white);
    // The ring is drawn last so it lies on top of the disc's edge.
    g.drawEllipse (disc, 1.0f);
}

juce::Slider::SliderLayout SmallKnobLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return juce::LookAndFeel_V4::getSliderLayout (slider);
}
