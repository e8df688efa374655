#pragma once

#include <juce_graphics/juce_graphics.h>

// Reads drawn pixels back for tests.
namespace PixelProbe
{
// An opaque image filled with a colour that none of the looks use.
inline juce::Image makeCanvas (int width, int height, juce::Colour fill = juce::Colour (0, 0, 255))
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (fill);
    return image;
}

// Centroid of the pixels the weight function picks out, in pixel-centre coordinates.
template <typename WeightFunction>
juce::Point<float> centroid (const juce::Image& image, juce::Rectangle<int> area, WeightFunction weightOf)
{
    double sum = 0.0, sumX = 0.0, sumY = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto weight = (double) weightOf (image.getPixelAt (x, y), x, y);
            sum += weight;
            sumX += weight * (x + 0.5);
            sumY += weight * (y + 0.5);
        }

    if (sum <= 0.0)
        return { -1.0f, -1.0f };

    return { (float) (sumX / sum), (float) (sumY / sum) };
}

inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 8)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

inline juce::String describe (juce::Colour colour)
{
    return colour.toDisplayString (true);
}
} // namespace PixelProbe
