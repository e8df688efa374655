#include "PixelProbe.h"
#include "editor/HorizontalSliderLookAndFeel.h"
#include "editor/SmallKnobLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using PixelProbe::makeCanvas;

const auto pi = juce::MathConstants<float>::pi;
const auto canvasBlue = juce::Colour (0, 0, 255);

// Brightness of white-ish pixels: 0 for black, blue or any saturated colour.
float whiteness (juce::Colour c)
{
    return (float) juce::jmin (c.getRed(), c.getGreen(), c.getBlue()) / 255.0f;
}

// Darkness of black-ish pixels: 0 for the blue canvas and the grey bar's light parts.
float darkness (juce::Colour c)
{
    return 1.0f - (float) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) / 255.0f;
}

bool isBlack (juce::Colour c) { return c.getRed() < 12 && c.getGreen() < 12 && c.getBlue() < 12; }

//==============================================================================
struct KnobFixture : ::testing::Test
{
    SmallKnobLookAndFeel look;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

    KnobFixture() { knob.setLookAndFeel (&look); }
    ~KnobFixture() override { knob.setLookAndFeel (nullptr); }

    juce::Image draw (int width, int height, float proportion)
    {
        auto image = makeCanvas (width, height);
        juce::Graphics g (image);
        const auto rotary = knob.getRotaryParameters();
        look.drawRotarySlider (g, 0, 0, width, height, proportion, rotary.startAngleRadians, rotary.endAngleRadians, knob);
        return image;
    }

    // The dot's centre, from the white pixels well inside the ring.
    static juce::Point<float> dotCentre (const juce::Image& image)
    {
        const juce::Point<float> centre ((float) image.getWidth() / 2.0f, (float) image.getHeight() / 2.0f);
        return PixelProbe::centroid (image, image.getBounds(), [centre] (juce::Colour c, int x, int y) {
            return centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) < 17.0f ? whiteness (c) : 0.0f;
        });
    }

    // A point at the given clockwise angle from 12 o'clock and distance from the centre.
    static juce::Point<int> pixelAt (juce::Point<float> centre, float angle, float distance)
    {
        return centre.getPointOnCircumference (distance, angle).toInt();
    }
};

TEST_F (KnobFixture, UsesTheSlidersDefaultRotaryAngles)
{
    const auto rotary = knob.getRotaryParameters();
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.2f * pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.8f * pi);
}

TEST_F (KnobFixture, DotSitsOnItsCircleAtTheValue)
{
    struct Case
    {
        int width, height;
        float proportion;
        juce::Point<float> expected;
    };
    const Case cases[] = {
        { 46, 46, 0.0f, { 17.095f, 31.127f } }, // minimum: lower left
        { 46, 46, 0.5f, { 23.0f, 12.955f } },   // middle: straight up
        { 46, 46, 1.0f, { 28.905f, 31.127f } }, // maximum: lower right
        { 46, 46, 0.25f, { 13.447f, 19.896f } },
        { 60, 46, 0.5f, { 30.0f, 12.955f } }, // wide area: the smaller side sets the circle
        { 60, 46, 0.0f, { 24.095f, 31.127f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " at " + juce::String (c.proportion));
        const auto dot = dotCentre (draw (c.width, c.height, c.proportion));
        EXPECT_NEAR (dot.x, c.expected.x, 0.25f);
        EXPECT_NEAR (dot.y, c.expected.y, 0.25f);
    }
}

TEST_F (KnobFixture, DiscIsBlackAndRingIsWhiteWithInvisibleArcs)
{
    for (auto proportion : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (proportion);
        const auto image = draw (46, 46, proportion);
        const juce::Point<float> centre (23.0f, 23.0f);
        const auto dot = dotCentre (image);

        // Everything inside the ring except the dot is plain black: the arcs leave no mark.
        for (int y = 0; y < 46; ++y)
            for (int x = 0; x < 46; ++x)
            {
                const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);
                if (p.getDistanceFrom (centre) < 20.0f && p.getDistanceFrom (dot) > 5.8f)
                {
                    ASSERT_TRUE (isBlack (image.getPixelAt (x, y))) << x << "," << y << " " << PixelProbe::describe (image.getPixelAt (x, y));
                }
            }

        // A one-unit white ring runs all the way round the disc's edge; outside is untouched.
        for (int step = 0; step < 72; ++step)
        {
            const auto angle = (float) step * 2.0f * pi / 72.0f;
            float brightest = 0.0f;
            for (auto distance : { 21.25f, 21.75f, 22.25f, 22.75f })
                brightest = juce::jmax (brightest, whiteness (image.getPixelAt (pixelAt (centre, angle, distance).x, pixelAt (centre, angle, distance).y)));

            EXPECT_GT (brightest, 0.2f) << "angle step " << step;
        }

        for (auto corner : { juce::Point<int> (0, 0), { 45, 0 }, { 0, 45 }, { 45, 45 }, { 40, 5 } })
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y), canvasBlue) << corner.toString();
    }
}

TEST_F (KnobFixture, DisabledKnobStillShowsItsDot)
{
    juce::Component parent;
    parent.addAndMakeVisible (knob);

    struct Case
    {
        const char* what;
        std::function<void()> disable;
    };
    const Case cases[] = {
        { "knob disabled", [&] { knob.setEnabled (false); parent.setEnabled (true); } },
        { "parent disabled", [&] { knob.setEnabled (true); parent.setEnabled (false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.disable();
        ASSERT_FALSE (knob.isEnabled());
        const auto image = draw (46, 46, 0.25f);
        const auto dot = dotCentre (image);
        EXPECT_NEAR (dot.x, 13.447f, 0.25f);
        EXPECT_NEAR (dot.y, 19.896f, 0.25f);
        EXPECT_TRUE (isBlack (image.getPixelAt (23, 30)));
    }

    parent.removeChildComponent (&knob);
}

TEST_F (KnobFixture, OwnColoursOnTheKnobShowTheArcsAndDot)
{
    knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::red);
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0, 255, 0));
    const juce::Point<float> centre (23.0f, 23.0f);
    const auto arcRadius = 10.045f;

    struct Sample
    {
        float angle;
        juce::Colour enabled, disabled;
    };
    const Sample samples[] = {
        { 1.25f * pi, juce::Colour (0, 255, 0), juce::Colours::red }, // just after the start: value arc
        { 1.6f * pi, juce::Colour (0, 255, 0), juce::Colours::red },  // between start and value
        { 2.4f * pi, juce::Colours::red, juce::Colours::red },        // past the value: background arc only
        { 2.75f * pi, juce::Colours::red, juce::Colours::red },
        { 1.0f * pi, juce::Colours::black, juce::Colours::black }, // bottom gap: bare disc
    };

    for (auto enabled : { true, false })
    {
        knob.setEnabled (enabled);
        const auto image = draw (46, 46, 0.5f);

        for (const auto& s : samples)
        {
            const auto p = pixelAt (centre, s.angle, arcRadius);
            const auto expected = enabled ? s.enabled : s.disabled;
            EXPECT_TRUE (PixelProbe::near (image.getPixelAt (p.x, p.y), expected, 30))
                << (enabled ? "enabled" : "disabled") << " angle/pi " << s.angle / pi << ": " << PixelProbe::describe (image.getPixelAt (p.x, p.y));
        }
    }

    knob.setEnabled (true);
    knob.setColour (juce::Slider::thumbColourId, juce::Colours::yellow);
    const auto image = draw (46, 46, 0.5f);
    EXPECT_TRUE (PixelProbe::near (image.getPixelAt (23, 12), juce::Colours::yellow, 30)) << PixelProbe::describe (image.getPixelAt (23, 12));
}

TEST_F (KnobFixture, AreaTooSmallForTheDotStillGetsDiscAndRing)
{
    const auto image = draw (18, 18, 0.5f);

    for (int y = 6; y < 12; ++y)
        for (int x = 6; x < 12; ++x)
            EXPECT_TRUE (isBlack (image.getPixelAt (x, y))) << x << "," << y;

    EXPECT_GT (whiteness (image.getPixelAt (9, 1)), 0.3f);
    EXPECT_EQ (image.getPixelAt (0, 0), canvasBlue);
}

TEST_F (KnobFixture, LayoutIsTheStandardOne)
{
    knob.setBounds (0, 0, 46, 46);
    juce::LookAndFeel_V4 standard;
    const auto layout = look.getSliderLayout (knob);
    const auto expected = standard.getSliderLayout (knob);
    EXPECT_EQ (layout.sliderBounds, expected.sliderBounds);
    EXPECT_EQ (layout.textBoxBounds, expected.textBoxBounds);
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 46, 46));
    EXPECT_TRUE (layout.textBoxBounds.isEmpty());
}

//==============================================================================
struct HorizontalSliderFixture : ::testing::Test
{
    HorizontalSliderLookAndFeel look;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    HorizontalSliderFixture() { slider.setLookAndFeel (&look); }
    ~HorizontalSliderFixture() override { slider.setLookAndFeel (nullptr); }

    juce::Image draw (float sliderPos, int height = 19, juce::Slider::SliderStyle style = juce::Slider::LinearHorizontal)
    {
        auto image = makeCanvas (193, height);
        juce::Graphics g (image);
        look.drawLinearSlider (g, 9, 0, 175, height, sliderPos, 9.0f, 184.0f, style, slider);
        return image;
    }
};

// Checks bar, value part and thumb against the drawing's geometry: bar from x 13
// to 180, 4 high around the centre line; black up to valueX; a black disc of
// 0.9 x height centred on (valueX, centre line).
void expectSliderDrawing (const juce::Image& image, float valueX)
{
    const auto height = image.getHeight();
    const auto centreY = (float) height * 0.5f;
    const auto thumbRadius = (float) height * 0.9f / 2.0f;
    const auto grey = juce::Colour (138, 138, 138);

    const auto thumbOnly = juce::Rectangle<int> (0, 0, image.getWidth(), (int) (centreY - 3.0f));
    const auto thumb = PixelProbe::centroid (image, thumbOnly, [] (juce::Colour c, int, int) { return darkness (c); });
    EXPECT_NEAR (thumb.x, valueX, 0.2f);

    const auto column = (int) valueX;
    const auto top = (int) std::ceil (centreY - thumbRadius);
    const auto bottom = (int) std::floor (centreY + thumbRadius);
    for (int y = top; y < bottom; ++y)
        EXPECT_GT (darkness (image.getPixelAt (column, y)), 0.8f) << "thumb at row " << y << " " << PixelProbe::describe (image.getPixelAt (column, y));
    EXPECT_GT (image.getPixelAt (column, top - 1).getBlue(), 150) << "above the thumb";

    const auto barRows = { (int) centreY - 1, (int) centreY, (int) centreY + 1 };
    const auto clearRows = { (int) centreY - 4, (int) centreY - 3, (int) centreY + 3, (int) centreY + 4 };

    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto centreX = (float) x + 0.5f;
        if (std::abs (centreX - valueX) < thumbRadius + 1.5f)
            continue;

        juce::Colour expected = canvasBlue;
        if (centreX > 15.5f && centreX < 177.5f)
            expected = centreX < valueX ? juce::Colours::black : grey;
        else if (centreX > 12.0f && centreX < 181.0f)
            continue; // the rounded ends are only partly covered

        for (auto y : barRows)
            EXPECT_TRUE (PixelProbe::near (image.getPixelAt (x, y), expected, 4)) << x << "," << y << " " << PixelProbe::describe (image.getPixelAt (x, y));
        for (auto y : clearRows)
            EXPECT_EQ (image.getPixelAt (x, y), canvasBlue) << x << "," << y;
    }
}

TEST_F (HorizontalSliderFixture, BarValuePartAndThumbFollowTheValue)
{
    struct Case
    {
        float sliderPos, valueX;
    };
    const Case cases[] = {
        { 9.0f, 13.0f },  // minimum: thumb on the bar's left end, no value part
        { 11.0f, 13.0f }, // first pixels of travel still draw at the end
        { 96.5f, 96.5f }, // middle
        { 182.0f, 180.0f },
        { 184.0f, 180.0f }, // maximum: whole bar black, thumb on the right end
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sliderPos);
        expectSliderDrawing (draw (c.sliderPos), c.valueX);
    }
}

TEST_F (HorizontalSliderFixture, SliderColoursAndStateDoNotChangeTheDrawing)
{
    struct Variant
    {
        const char* what;
        std::function<void()> apply;
    };
    const Variant variants[] = {
        { "own colours", [&] {
             slider.setColour (juce::Slider::trackColourId, juce::Colours::red);
             slider.setColour (juce::Slider::backgroundColourId, juce::Colours::green);
             slider.setColour (juce::Slider::thumbColourId, juce::Colours::yellow);
         } },
        { "disabled", [&] { slider.setEnabled (false); } },
    };

    for (const auto& variant : variants)
    {
        SCOPED_TRACE (variant.what);
        variant.apply();
        expectSliderDrawing (draw (96.5f), 96.5f);
    }
}

TEST_F (HorizontalSliderFixture, TallerSliderGetsALargerThumbOnTheSameBar)
{
    expectSliderDrawing (draw (60.0f, 40), 60.0f);
}

TEST_F (HorizontalSliderFixture, OtherStylesDrawNothing)
{
    for (auto style : { juce::Slider::LinearVertical, juce::Slider::LinearBar, juce::Slider::LinearBarVertical,
                        juce::Slider::TwoValueHorizontal, juce::Slider::ThreeValueHorizontal, juce::Slider::TwoValueVertical })
    {
        SCOPED_TRACE ((int) style);
        const auto image = draw (96.5f, 19, style);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y), canvasBlue) << x << "," << y;
    }
}

//==============================================================================
// The looks inside real sliders of the editor's sizes: JUCE's own layout decides
// the drawing area and the value position.
TEST (LooksInRealSliders, EditorSizedSlidersDrawAtTheDocumentedPlaces)
{
    HorizontalSliderLookAndFeel sliderLook;
    SmallKnobLookAndFeel knobLook;

    struct Case
    {
        double value;
        float sliderValueX;
        juce::Point<float> knobDot;
    };
    const Case cases[] = {
        { 0.0, 13.0f, { 17.095f, 31.127f } },
        { 50.0, 96.5f, { 23.0f, 12.955f } },
        { 100.0, 180.0f, { 28.905f, 31.127f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&sliderLook);
        knob.setLookAndFeel (&knobLook);

        for (auto* s : { &slider, &knob })
        {
            s->setRange (0.0, 100.0);
            s->setValue (c.value);
        }
        slider.setBounds (0, 0, 193, 19);
        knob.setBounds (0, 0, 46, 46);

        auto sliderImage = makeCanvas (193, 19);
        {
            juce::Graphics g (sliderImage);
            slider.paintEntireComponent (g, false);
        }
        expectSliderDrawing (sliderImage, c.sliderValueX);

        auto knobImage = makeCanvas (46, 46);
        {
            juce::Graphics g (knobImage);
            knob.paintEntireComponent (g, false);
        }
        const auto dot = KnobFixture::dotCentre (knobImage);
        EXPECT_NEAR (dot.x, c.knobDot.x, 0.25f);
        EXPECT_NEAR (dot.y, c.knobDot.y, 0.25f);

        slider.setLookAndFeel (nullptr);
        knob.setLookAndFeel (nullptr);
    }
}
} // namespace
