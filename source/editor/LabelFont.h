#pragma once

#include <juce_graphics/juce_graphics.h>

namespace LabelFont
{
// The plain 14-unit font a label uses before the embedded one is loaded.
juce::Font makeDefault();

// DM Sans Regular from the plug-in's embedded font data, 14 units high, legacy
// metrics. Falls back to makeDefault() if the data cannot be turned into a typeface.
juce::Font makeEmbedded();
} // namespace LabelFont
