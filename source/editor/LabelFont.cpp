/*
 * Builds the labels' font: a plain 14-unit font with legacy metrics, or the typeface made from the
 * plug-in's embedded font data, falling back to the plain font when that data gives no typeface.
 */
#include "LabelFont.h"

#include "BinaryData.h"

namespace LabelFont
{
juce::Font makeDefault()
{
    return juce::Font (juce::FontOptions (14.0f).withMetricsKind (juce::TypefaceMetricsKind::legacy));
}

juce::Font makeEmbedded()
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::DMSans_400Regular_ttf,
                                                             (size_t) BinaryData::DMSans_400Regular_ttfSize);
    if (typeface == nullptr)
        return makeDefault();

    return juce::Font (juce::FontOptions (typeface).withMetricsKind (juce::TypefaceMetricsKind::legacy));
}
} // namespace LabelFont
