#pragma once

#include "output/SignalSummary.h"

#include <juce_graphics/juce_graphics.h>

// The picture of a render: input and output waveforms over time, and both average spectra.
namespace PlotPicture
{
constexpr int width = 1200;
constexpr int height = 900;

juce::Image draw (const SignalSummary& input, const SignalSummary& output, const juce::String& title, const juce::String& caption);
} // namespace PlotPicture
