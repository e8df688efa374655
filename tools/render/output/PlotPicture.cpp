/*
 * Draws one fixed-size picture that compares two SignalSummary objects. It holds a title and
 * caption, an input waveform panel, an output waveform panel with the time axis under it, and one
 * panel that lays both average spectra over each other. draw() paints the background and text,
 * then places the three panels at fixed heights with a shared left margin and width. Each panel
 * helper draws its frame and titles through drawPanelFrame, then its grid and tick labels, then
 * the data. The frequency axis and its grid lines are laid out from the input's sample rate.
 */
#include "output/PlotPicture.h"

#include "RenderFont.h"

#include <cmath>

namespace
{
const juce::Colour background { 0xff15171c };
const juce::Colour panel { 0xff1f2229 };
const juce::Colour grid { 0xff353a45 };
const juce::Colour text { 0xffc9ced8 };
const juce::Colour inputColour { 0xff6fa8dc };
const juce::Colour outputColour { 0xfff6a04d };

// The spectrum scale runs from 0 dB at the top down to this floor, and deeper levels are clamped
// onto the bottom line. lowestFrequency is the left edge of the logarithmic frequency axis.
constexpr float lowestDecibels = -120.0f;
constexpr double lowestFrequency = 20.0;

// The label font is compiled in, so the picture looks the same on a machine without fonts.
juce::Font labelFont (float height)
{
    // The typeface is built on the first call and reused for every height asked for later.
    static const auto typeface = juce::Typeface::createSystemTypefaceFor (RenderFont::DMSans_400Regular_ttf,
                                                                          static_cast<size_t> (RenderFont::DMSans_400Regular_ttfSize));
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
}

// 1, 2 or 5 times a power of ten, giving about `count` steps over `span`.
double niceStep (double span, int count)
{
    // For example, a span of 7.3 s in 10 steps gives rough 0.73 and power 0.1. Factors 0.1, 0.2
    // and 0.5 all fall short, so the step is 1.0. A span of 3 gives rough 0.3 and a step of 0.5.
    const auto rough = span / count;
    const auto power = std::pow (10.0, std::floor (std::log10 (rough)));

    for (auto factor : { 1.0, 2.0, 5.0 })
        if (factor * power >= rough)
            return factor * power;

    return 10.0 * power;
}

juce::String frequencyText (double hertz)
{
    // Values of a thousand or more are written in kilohertz with a "k" after them. Lower values
    // are written as whole hertz.
    return hertz >= 1000.0 ? juce::String (hertz / 1000.0) + "k" : juce::String (static_cast<int> (hertz));
}

void drawVerticalLabel (juce::Graphics& g, const juce::String& label, float centreX, float centreY)
{
    // The saved state undoes the rotation afterwards. Turning a quarter turn back about the centre
    // makes the label read from bottom to top, and the 200 by 20 box is centred on that same
    // point.
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centreX, centreY));
    g.drawText (label, juce::Rectangle<float> (200.0f, 20.0f).withCentre ({ centreX, centreY }), juce::Justification::centred);
}

void drawPanelFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, const juce::String& yLabel)
{
    g.setColour (panel);
    g.fillRect (area);
    g.setColour (text);
    g.setFont (labelFont (15.0f));
    // The title sits in a 20 px strip just above the panel. The y label sits 58 px to the left of
    // the panel, outside the tick labels, which start 44 px to the left.
    g.drawText (title, area.withHeight (20.0f).translated (0.0f, -22.0f), juce::Justification::centredLeft);
    g.setFont (labelFont (13.0f));
    drawVerticalLabel (g, yLabel, area.getX() - 58.0f, area.getCentreY());
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, const SignalSummary& signal, juce::Colour colour,
                   const juce::String& title, bool withTimeAxis)
{
    drawPanelFrame (g, area, title, "Amplitude");

    // Full scale reaches 45% of the height from the centre, which leaves a 5% margin at the top
    // and bottom. Louder samples are clamped. With a height of 190, ±1 lies 85.5 px from the
    // centre.
    const auto toY = [&] (float amplitude) { return area.getCentreY() - juce::jlimit (-1.0f, 1.0f, amplitude) * area.getHeight() * 0.45f; };
    // The whole signal spans the panel width, so toX maps 0 to the left edge and `seconds` to the
    // right edge.
    const auto seconds = static_cast<double> (signal.getLength()) / signal.getSampleRate();
    const auto toX = [&] (double time) { return area.getX() + static_cast<float> (time / seconds) * area.getWidth(); };

    g.setFont (labelFont (12.0f));

    for (auto amplitude : { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f })
    {
        g.setColour (grid);
        g.drawHorizontalLine (juce::roundToInt (toY (amplitude)), area.getX(), area.getRight());
        g.setColour (text);
        g.drawText (juce::String (amplitude, 1), juce::Rectangle<float> (area.getX() - 44.0f, toY (amplitude) - 8.0f, 38.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    const auto step = niceStep (seconds, 10);

    // The small tolerance keeps the last grid line when repeatedly adding the step lands a hair
    // past the end. Labels show one decimal only when the step is under a second.
    for (double time = 0.0; time <= seconds + 1.0e-9; time += step)
    {
        g.setColour (grid);
        g.drawVerticalLine (juce::roundToInt (toX (time)), area.getY(), area.getBottom());

        if (withTimeAxis)
        {
            g.setColour (text);
            g.drawText (juce::String (time, step < 1.0 ? 1 : 0), juce::Rectangle<float> (toX (time) - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f),
                        juce::Justification::centred);
        }
    }

    if (withTimeAxis)
        g.drawText ("Time (s)", juce::Rectangle<float> (area.getX(), area.getBottom() + 22.0f, area.getWidth(), 18.0f), juce::Justification::centred);

    // One bar per column, from its lowest to its highest sample.
    g.setColour (colour);
    const auto& columns = signal.getEnvelope();
    // This is the time one envelope column covers, matching SignalSummary's samples per column,
    // with at least one sample. At 48000 Hz, 480000 samples give 480 samples per column, or 0.01
    // s. Across the 1080 px plot that is a bar about 1.08 px wide, and never narrower than 1 px.
    const auto columnSeconds = std::max (1.0, static_cast<double> (signal.getLength()) / SignalSummary::numColumns) / signal.getSampleRate();
    const auto barWidth = std::max (1.0f, toX (columnSeconds) - area.getX());

    // A signal shorter than numColumns samples fills only its first columns. Stopping at the
    // signal's end keeps the untouched zero columns from being drawn.
    for (size_t i = 0; i < columns.size() && static_cast<double> (i) * columnSeconds < seconds; ++i)
    {
        const auto top = toY (columns[i].highest);
        // The bar is at least 1 px tall, so a silent column still shows as a line at the centre.
        g.fillRect (toX (static_cast<double> (i) * columnSeconds), top, barWidth, std::max (1.0f, toY (columns[i].lowest) - top));
    }
}

// The average level over a pixel's span of frequencies; where bins are sparser than
// pixels, the level between the two nearest bins.
template <typename ToY>
juce::Path spectrumPath (juce::Rectangle<float> area, const std::vector<float>& decibels, double sampleRate, ToY&& toY)
{
    // Each pixel stands for a frequency on a log scale from lowestFrequency to this signal's
    // Nyquist frequency. At 48000 Hz a bin is about 5.86 Hz wide.
    const auto binWidth = sampleRate / SignalSummary::fftSize;
    const auto nyquist = sampleRate / 2.0;
    const auto lastBin = static_cast<int> (decibels.size()) - 1;
    juce::Path path;

    for (float x = area.getX(); x <= area.getRight(); x += 1.0f)
    {
        const auto toFrequency = [&] (float pixel) { return lowestFrequency * std::pow (nyquist / lowestFrequency, static_cast<double> ((pixel - area.getX()) / area.getWidth())); };

        // Clamping to bin 1 keeps the DC bin out of the curve and stops reads below the first bin.
        // Clamping to lastBin keeps reads inside the vector.
        const auto position = juce::jlimit (1.0, static_cast<double> (lastBin), toFrequency (x) / binWidth);
        const auto first = static_cast<int> (std::round (position));
        // `last` is the bin just before the next pixel's frequency. At 48000 Hz on the 1080 px
        // plot, the pixel at 20 kHz covers bins of about 3413 to 3435, which are averaged. The
        // pixel at 20 Hz has position 3.41 and last bin 2, so it interpolates between bins 3 and
        // 4.
        const auto last = std::min (lastBin, static_cast<int> (std::round (toFrequency (x + 1.0f) / binWidth)) - 1);
        float level = 0.0f;

        if (last > first)
        {
            for (int bin = first; bin <= last; ++bin)
                level += decibels[static_cast<size_t> (bin)];

            level /= static_cast<float> (last - first + 1);
        }
        else
        {
            const auto below = static_cast<size_t> (std::floor (position));
            // This cap stops the read from going past the end when position sits on the last bin.
            const auto above = std::min (below + 1, decibels.size() - 1);
            const auto fraction = static_cast<float> (position - std::floor (position));
            level = decibels[below] + fraction * (decibels[above] - decibels[below]);
        }

        const auto y = toY (level);

        // The first pixel starts the path, and every later pixel joins onto it.
        if (x <= area.getX())
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    return path;
}

void drawSpectra (juce::Graphics& g, juce::Rectangle<float> area, const SignalSummary& input, const SignalSummary& output)
{
    drawPanelFrame (g, area, "Average spectrum", "Level (dB)");

    const auto nyquist = input.getSampleRate() / 2.0;
    const auto toX = [&] (double hertz) { return area.getX() + static_cast<float> (std::log (hertz / lowestFrequency) / std::log (nyquist / lowestFrequency)) * area.getWidth(); };
    // 0 dB lies 24 px below the top, leaving room for the legend, and the floor lies 6 px above
    // the bottom. Levels outside that range are clamped.
    const auto toY = [&] (float decibels) { return area.getY() + 24.0f + (-juce::jlimit (lowestDecibels, 0.0f, decibels) / -lowestDecibels) * (area.getHeight() - 30.0f); };

    g.setFont (labelFont (12.0f));

    for (float decibels = 0.0f; decibels >= lowestDecibels; decibels -= 20.0f)
    {
        g.setColour (grid);
        g.drawHorizontalLine (juce::roundToInt (toY (decibels)), area.getX(), area.getRight());
        g.setColour (text);
        g.drawText (juce::String (static_cast<int> (decibels)), juce::Rectangle<float> (area.getX() - 44.0f, toY (decibels) - 8.0f, 38.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    // Grid lines go at 1, 2 and 5 times each power of ten. Starting from 10 brings in 20 and 50,
    // while the check below drops 10 and anything above Nyquist.
    for (double decade = 10.0; decade < nyquist; decade *= 10.0)
        for (auto factor : { 1.0, 2.0, 5.0 })
        {
            const auto hertz = decade * factor;

            if (hertz < lowestFrequency || hertz > nyquist)
                continue;

            g.setColour (grid);
            g.drawVerticalLine (juce::roundToInt (toX (hertz)), area.getY(), area.getBottom());
            g.setColour (text);
            g.drawText (frequencyText (hertz), juce::Rectangle<float> (toX (hertz) - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f),
                        juce::Justification::centred);
        }

    g.drawText ("Frequency (Hz)", juce::Rectangle<float> (area.getX(), area.getBottom() + 22.0f, area.getWidth(), 18.0f), juce::Justification::centred);

    {
        juce::Graphics::ScopedSaveState saved (g);
        // The clip keeps the 1.5 px strokes, and any curve that runs past the panel's edges,
        // inside the panel.
        g.reduceClipRegion (area.toNearestInt());

        for (const auto* signal : { &input, &output })
        {
            // The output is stroked second, so it lies on top where the two curves overlap.
            g.setColour (signal == &input ? inputColour : outputColour);
            g.strokePath (spectrumPath (area, signal->getSpectrumDecibels(), signal->getSampleRate(), toY), juce::PathStrokeType (1.5f));
        }
    }

    // Legend, top right.
    g.setFont (labelFont (13.0f));
    // The 180 px strip is split into two 90 px entries. Each entry is a 22 by 3 colour swatch
    // followed by its label.
    auto legend = juce::Rectangle<float> (area.getRight() - 190.0f, area.getY() + 6.0f, 180.0f, 18.0f);

    for (const auto& [label, colour] : { std::pair { juce::String ("Input"), inputColour }, std::pair { juce::String ("Output"), outputColour } })
    {
        auto entry = legend.removeFromLeft (90.0f);
        g.setColour (colour);
        g.fillRect (entry.removeFromLeft (22.0f).withSizeKeepingCentre (22.0f, 3.0f));
        g.setColour (text);
        g.drawText (label, entry.withTrimmedLeft (6.0f), juce::Justification::centredLeft);
    }
}
} // namespace

juce::Image PlotPicture::draw (const SignalSummary& input, const SignalSummary& output, const juce::String& title, const juce::String& caption)
{
    // The image is cleared on creation and then painted over with the background before any text
    // is drawn.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (text);
    g.setFont (labelFont (20.0f));
    g.drawText (title, juce::Rectangle<float> (20.0f, 12.0f, width - 40.0f, 26.0f), juce::Justification::centredLeft);
    g.setFont (labelFont (14.0f));
    g.drawText (caption, juce::Rectangle<float> (20.0f, 40.0f, width - 40.0f, 20.0f), juce::Justification::centredLeft);

    // The 90 px left margin holds the tick labels and the vertical label. The panels start at 92,
    // 308 and 578, which leaves room above each for its title and below the last two for axis
    // labels, all within the 900 px height.
    const auto left = 90.0f;
    const auto plotWidth = static_cast<float> (width) - left - 30.0f;

    drawWaveform (g, { left, 92.0f, plotWidth, 190.0f }, input, inputColour, "Input", false);
    drawWaveform (g, { left, 308.0f, plotWidth, 190.0f }, output, outputColour, "Output", true);
    drawSpectra (g, { left, 578.0f, plotWidth, 268.0f }, input, output);

    return image;
}
