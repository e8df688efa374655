/*
 * Checks the embedded resources and the artwork against the layout: the label fonts' face, size
 * and metrics, the raw font bytes for a TrueType header with a glyf table, and the background
 * PNG's header fields and decoded size. The artwork fixture treats dark pixels as letters; it
 * finds each caption near its expected box in ControlPlaces and requires that the editor's control
 * and label areas, doubled to the image's scale, hold none.
 */
#include "BinaryData.h"
#include "ControlPlaces.h"
#include "EditorLayout.h"
#include "editor/LabelFont.h"

#include <gtest/gtest.h>

namespace
{
// Reads four bytes as one big-endian unsigned value, the byte order TrueType and PNG use.
juce::uint32 bigEndian32 (const char* bytes)
{
    return juce::ByteOrder::bigEndianInt (bytes);
}

TEST (EmbeddedResources, LabelFontIsDmSansRegularAtFourteenWithLegacyMetrics)
{
    const auto font = LabelFont::makeEmbedded();

    EXPECT_EQ (font.getTypefaceName(), "DM Sans");
    EXPECT_EQ (font.getTypefaceStyle(), "Regular");
    EXPECT_EQ (font.getTypefacePtr()->getName(), "DM Sans");
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_EQ (font.getMetricsKind(), juce::TypefaceMetricsKind::legacy);
    EXPECT_FALSE (font.isUnderlined());
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);

    // Legacy metrics spread the height over ascender 992 and descender 310.
    EXPECT_NEAR (font.getAscent(), 14.0f * 992.0f / 1302.0f, 0.01f);
    EXPECT_NEAR (font.getDescent(), 14.0f * 310.0f / 1302.0f, 0.01f);
    // A width above 20 pixels shows the font really lays out glyphs for this text.
    EXPECT_GT (juce::GlyphArrangement::getStringWidth (font, "18.0 kHz"), 20.0f);
}

TEST (EmbeddedResources, DefaultLabelFontIsPlainFourteenWithLegacyMetrics)
{
    const auto font = LabelFont::makeDefault();
    EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
    EXPECT_EQ (font.getMetricsKind(), juce::TypefaceMetricsKind::legacy);
    EXPECT_FALSE (font.isBold());
    EXPECT_FALSE (font.isItalic());
}

TEST (EmbeddedResources, FontDataIsTrueTypeWithGlyphOutlines)
{
    const auto* data = BinaryData::DMSans_400Regular_ttf;
    ASSERT_GT (BinaryData::DMSans_400Regular_ttfSize, 12);
    // 0x00010000 is the sfnt version for TrueType outlines.
    EXPECT_EQ (bigEndian32 (data), 0x00010000u);

    // The table count sits at offset 4; 16-byte table records start at offset 12, tag first, so
    // record 2 has its tag at 44.
    const auto numTables = juce::ByteOrder::bigEndianShort (data + 4);
    bool hasGlyf = false;
    for (int i = 0; i < numTables; ++i)
        hasGlyf = hasGlyf || juce::String (data + 12 + 16 * i, 4) == "glyf";
    EXPECT_TRUE (hasGlyf);
}

TEST (EmbeddedResources, BackgroundIsOpaqueRgbPngTwiceTheEditorSize)
{
    const auto* data = BinaryData::background_png;
    // 8 signature bytes, 4 length, 4 type, 13 IHDR data and 4 CRC make 33, enough to read every
    // header field checked below.
    ASSERT_GT (BinaryData::background_pngSize, 33);

    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    EXPECT_EQ (std::memcmp (data, signature, sizeof (signature)), 0);
    EXPECT_EQ (juce::String (data + 12, 4), "IHDR");
    // Width at offset 16 and height at 20; 1600 by 1000 is twice an 800 by 500 editor.
    EXPECT_EQ (bigEndian32 (data + 16), 1600u);
    EXPECT_EQ (bigEndian32 (data + 20), 1000u);
    EXPECT_EQ ((int) data[24], 8); // bits per channel
    EXPECT_EQ ((int) data[25], 2); // colour type: RGB, no alpha
    EXPECT_EQ ((int) data[28], 0); // not interlaced

    const auto image = juce::ImageCache::getFromMemory (data, BinaryData::background_pngSize);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1600);
    EXPECT_EQ (image.getHeight(), 1000);
    EXPECT_FALSE (image.hasAlphaChannel());
}

// Replacement artwork must keep the captions where the controls expect them and
// leave the places of controls and value labels free of dark marks.
struct ArtworkFixture : ::testing::Test
{
    juce::Image image = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);

    // A pixel counts as a letter when all three channels are below 90.
    bool isLetterPixel (int x, int y) const
    {
        const auto c = image.getPixelAt (x, y);
        return c.getRed() < 90 && c.getGreen() < 90 && c.getBlue() < 90;
    }
};

TEST_F (ArtworkFixture, CaptionsSitUnderTheirControls)
{
    for (const auto& place : ControlPlaces::places)
    {
        SCOPED_TRACE (place.caption);
        const auto& box = place.captionLetters;
        const auto letters = juce::Rectangle<int>::leftTopRightBottom (box.left, box.top, box.right, box.bottom); // inclusive extents
        const auto search = letters.expanded (24).getIntersection (image.getBounds());
        // Start values are outside any hit, so right stays -1 when no letter pixel is found.
        int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;

        for (int y = search.getY(); y < search.getBottom(); ++y)
            for (int x = search.getX(); x < search.getRight(); ++x)
                if (isLetterPixel (x, y))
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }

        // Compared with the box's inclusive values, because left to bottom hold the outermost dark
        // pixel coordinates themselves.
        ASSERT_GE (right, 0) << "no caption found";
        EXPECT_NEAR (left, box.left, 2);
        EXPECT_NEAR (right, box.right, 2);
        EXPECT_NEAR (top, box.top, 2);
        EXPECT_NEAR (bottom, box.bottom, 2);
    }
}

TEST_F (ArtworkFixture, ControlAndLabelPlacesCarryNoMarks)
{
    for (const auto& control : EditorLayout::controls)
        for (auto area : { control.controlBounds, control.labelBounds })
        {
            // Editor areas are doubled to the image's scale and clipped so no read falls outside
            // it.
            const auto pixels = (area * 2).getIntersection (image.getBounds());
            int marks = 0;
            for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
                for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                    marks += isLetterPixel (x, y) ? 1 : 0;

            EXPECT_EQ (marks, 0) << control.name << " at " << area.toString();
        }
}
} // namespace
