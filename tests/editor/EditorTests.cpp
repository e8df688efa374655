/*
 * Tests the plug-in editor opened on a processor and its parameter state. Covered are its fixed
 * size, the three children each control gets, slider styles and ranges, the value labels, and
 * sliders and parameters following each other both ways. Controls are found through EditorLayout
 * by name and bounds. Pixel tests snapshot the editor at scale 1 and compare it with the
 * background image or with expected colours at chosen points. Automation is written from a second
 * thread, so that test pumps the message loop before checking the sliders.
 */
#include "BinaryData.h"
#include "EditorLayout.h"
#include "MessagePump.h"
#include "PixelProbe.h"
#include "ProcessorFixture.h"
#include "editor/HorizontalSliderLookAndFeel.h"
#include "editor/PluginEditor.h"
#include "editor/SmallKnobLookAndFeel.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Editor = KRPlinkerToyEffectAudioProcessorEditor;

// processor is declared before editor, so the editor is destroyed first and never outlives the
// processor it reads.
struct EditorFixture : ::testing::Test
{
    KRPlinkerToyEffectAudioProcessor processor;
    std::unique_ptr<Editor> editor;

    void open() { editor = std::make_unique<Editor> (processor, processor.parameterState); }
    // A scale of 1.0 makes snapshot pixels equal editor units, which every pixel coordinate below
    // relies on.
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
};

// True inside any slider's area, where the control looks draw over the background; the background
// comparison skips these pixels.
bool insideAnyControl (int x, int y)
{
    for (const auto& control : EditorLayout::controls)
        if (control.controlBounds.contains (x, y))
            return true;
    return false;
}

TEST_F (EditorFixture, OpensFixedAtEightHundredByFiveHundred)
{
    open();
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 500);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_FALSE (editor->isOpaque());
}

TEST_F (EditorFixture, ChildrenAreSliderLabelAndHoverAreaPerControl)
{
    open();
    // Six controls, each with a slider, a label and a hover area.
    ASSERT_EQ (editor->getNumChildComponents(), 18);

    for (size_t i = 0; i < EditorLayout::controls.size(); ++i)
    {
        const auto& control = EditorLayout::controls[i];
        SCOPED_TRACE (control.name);
        // On a freshly opened editor the children run in control order, three per control: slider,
        // then label, then hover area.
        auto* slider = dynamic_cast<juce::Slider*> (editor->getChildComponent ((int) i * 3));
        auto* label = dynamic_cast<juce::Label*> (editor->getChildComponent ((int) i * 3 + 1));
        auto* hoverArea = editor->getChildComponent ((int) i * 3 + 2);

        ASSERT_NE (slider, nullptr);
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (dynamic_cast<juce::Slider*> (hoverArea), nullptr);
        EXPECT_EQ (dynamic_cast<juce::Label*> (hoverArea), nullptr);

        EXPECT_EQ (slider->getBounds(), control.controlBounds);
        EXPECT_TRUE (slider->isVisible());
        EXPECT_EQ (label->getBounds(), control.labelBounds);
        EXPECT_FALSE (label->isVisible());
        // The hover area shares the label's bounds and stays visible while the label is hidden. It
        // is the child carrying the ID that labelPlaceID gives the parameter.
        EXPECT_EQ (hoverArea->getBounds(), control.labelBounds);
        EXPECT_TRUE (hoverArea->isVisible());
        EXPECT_EQ (editor->findChildWithID (Editor::labelPlaceID (control.parameterID)), hoverArea);
    }
}

TEST_F (EditorFixture, ControlsHaveTheirStylesLooksAndParameterRanges)
{
    open();

    struct Case
    {
        const char* name;
        bool horizontal;
        const char* suffix;
        double minimum, maximum, interval, skew;
    };
    // Only Filter uses a 1 Hz step and a skew of 0.3. Bit starts at 5, and Input and Output span
    // -24 to 24 dB.
    const Case cases[] = {
        { "Toy", true, " %", 0.0, 100.0, 0.1, 1.0 },
        { "Bit", true, " %", 5.0, 100.0, 0.1, 1.0 },
        { "Filter", true, " Hz", 100.0, 18000.0, 1.0, 0.3 },
        { "Input", false, " dB", -24.0, 24.0, 0.1, 1.0 },
        { "Mix", false, " %", 0.0, 100.0, 0.1, 1.0 },
        { "Output", false, " dB", -24.0, 24.0, 0.1, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& slider = EditorLayout::slider (*editor, c.name);

        EXPECT_EQ (slider.getSliderStyle(), c.horizontal ? juce::Slider::LinearHorizontal : juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (slider.getTextValueSuffix(), juce::String (c.suffix));
        EXPECT_EQ (slider.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentWhite);
        if (c.horizontal)
            EXPECT_NE (dynamic_cast<HorizontalSliderLookAndFeel*> (&slider.getLookAndFeel()), nullptr);
        else
            EXPECT_NE (dynamic_cast<SmallKnobLookAndFeel*> (&slider.getLookAndFeel()), nullptr);

        // The attachment's range replaces the one set before attaching.
        EXPECT_DOUBLE_EQ (slider.getMinimum(), c.minimum);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), c.maximum);
        EXPECT_NEAR (slider.getInterval(), c.interval, 1e-6);
        EXPECT_NEAR (slider.getSkewFactor(), c.skew, 1e-6);
    }
}

TEST_F (EditorFixture, LabelsStartHiddenWithTheirNamesAndShareOneLook)
{
    open();

    for (const auto& control : EditorLayout::controls)
    {
        SCOPED_TRACE (control.name);
        auto& label = EditorLayout::label (*editor, control.name);

        // Each label starts out showing its control's name, not a value.
        EXPECT_EQ (label.getText(), juce::String (control.name));
        EXPECT_FALSE (label.isVisible());
        EXPECT_EQ (label.getFont().getTypefaceName(), "DM Sans");
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f);
        EXPECT_EQ (label.getFont().getMetricsKind(), juce::TypefaceMetricsKind::legacy);
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::white);
        EXPECT_EQ (label.findColour (juce::Label::backgroundColourId), juce::Colour (0xb2000000));
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
        // The label edits on a single click and on a double click, and losing focus keeps the
        // typed text rather than discarding it.
        EXPECT_TRUE (label.isEditableOnSingleClick());
        EXPECT_TRUE (label.isEditableOnDoubleClick());
        EXPECT_FALSE (label.doesLossOfFocusDiscardChanges());
    }
}

TEST_F (EditorFixture, ControlsShowAndSetTheirParameters)
{
    struct Case
    {
        const char* name;
        float before, moved;
    };
    const Case cases[] = {
        { "Toy", 37.5f, 12.3f },
        { "Bit", 20.0f, 64.0f },
        { "Filter", 999.0f, 2500.0f },
        { "Input", -24.0f, 6.5f },
        { "Mix", 0.0f, 80.0f },
        { "Output", 3.5f, -12.0f },
    };

    // The parameters are set before the editor exists, so the sliders must pick up these values
    // while the editor is built.
    for (const auto& c : cases)
        setPlainValue (processor, EditorLayout::control (c.name).parameterID, c.before);

    open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& slider = EditorLayout::slider (*editor, c.name);
        EXPECT_NEAR (slider.getValue(), c.before, 1e-3);

        // sendNotificationSync runs the slider's listeners before setValue returns. The parameter
        // can then be read on the next line without pumping messages.
        slider.setValue (c.moved, juce::sendNotificationSync);
        EXPECT_NEAR (plainValue (processor, EditorLayout::control (c.name).parameterID), c.moved, 1e-3);
    }
}

TEST_F (EditorFixture, AutomationMovesControlsButLeavesHiddenLabelsAlone)
{
    open();

    // Arrives before the new editor has handled a single message: nothing queued
    // while it was built may write an older value back over it.
    std::thread automation ([this] {
        setPlainValue (processor, toyID, 75.0f);
        setPlainValue (processor, filterID, 2000.0f);
        setPlainValue (processor, outputID, -6.0f);
    });
    // After join, all three writes have happened before the message loop runs at all.
    automation.join();

    // runUntil must report success: each slider reaches its automated value (Output at -6, hence +
    // 6.0). On failure the current slider values are printed.
    EXPECT_TRUE (MessagePump::runUntil ([this] {
        return std::abs (EditorLayout::slider (*editor, "Toy").getValue() - 75.0) < 1e-3
            && std::abs (EditorLayout::slider (*editor, "Filter").getValue() - 2000.0) < 1e-3
            && std::abs (EditorLayout::slider (*editor, "Output").getValue() + 6.0) < 1e-3;
    })) << EditorLayout::slider (*editor, "Toy").getValue()
        << " " << EditorLayout::slider (*editor, "Filter").getValue()
        << " " << EditorLayout::slider (*editor, "Output").getValue();

    // Automation moves only the sliders; every label keeps its name and stays hidden.
    for (const auto& control : EditorLayout::controls)
    {
        EXPECT_EQ (EditorLayout::label (*editor, control.name).getText(), juce::String (control.name));
        EXPECT_FALSE (EditorLayout::label (*editor, control.name).isVisible());
    }
}

TEST_F (EditorFixture, OpeningAndClosingWritesNoParameter)
{
    // Counts every value change, and every gesture start or end, reported by any parameter.
    struct ChangeCounter : juce::AudioProcessorParameter::Listener
    {
        std::atomic<int> changes { 0 }, gestures { 0 };
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override { ++gestures; }
    } counter;

    for (auto* parameter : processor.getParameters())
        parameter->addListener (&counter);

    open();
    // Messages are pumped after opening and after closing, so anything the editor queued runs
    // before the counts are read.
    MessagePump::runFor (100);
    editor.reset();
    MessagePump::runFor (50);

    // The listeners are removed before counter leaves scope, so no parameter keeps a pointer to
    // it.
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (&counter);

    EXPECT_EQ (counter.changes.load(), 0);
    EXPECT_EQ (counter.gestures.load(), 0);
}

// The background fills the editor keeping its aspect ratio, centred: at the fixed
// size exactly half scale; at other sizes cut off equally on the long side.
TEST_F (EditorFixture, BackgroundFillsTheEditorAndOnlyControlsDrawOverIt)
{
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    ASSERT_TRUE (background.isValid());
    open();

    struct Case
    {
        int width, height;
        float scale, offsetX, offsetY;
    };
    // The scale is the larger of width/1600 and height/1000, with the overflow split evenly. At
    // 1000x500, 0.625 makes the image 625 high, so the offset is (500 - 625) / 2 = -62.5. At
    // 800x600, 0.6 makes it 960 wide, so the offset is (800 - 960) / 2 = -80.
    const Case cases[] = {
        { 800, 500, 0.5f, 0.0f, 0.0f },
        { 1000, 500, 0.625f, 0.0f, -62.5f },
        { 800, 600, 0.6f, -80.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        editor->setSize (c.width, c.height);
        const auto image = snapshot();
        ASSERT_EQ (image.getWidth(), c.width);

        juce::Image expected (juce::Image::ARGB, c.width, c.height, true);
        // The expected picture is the background drawn with the same transform onto a transparent
        // image of the editor's size.
        juce::Graphics (expected).drawImageTransformed (background, juce::AffineTransform::scale (c.scale).translated (c.offsetX, c.offsetY));

        int differing = 0;
        // Every pixel outside the controls must match the expected picture within a tolerance of
        // 1.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (! insideAnyControl (x, y) && ! PixelProbe::near (image.getPixelAt (x, y), expected.getPixelAt (x, y), 1))
                    ++differing;

        EXPECT_EQ (differing, 0);
    }
}

TEST_F (EditorFixture, AtRestShowsBackgroundControlsAndNoLabel)
{
    open();
    const auto image = snapshot();
    ASSERT_EQ (image.getWidth(), 800);
    ASSERT_EQ (image.getHeight(), 500);

    // The caption "TOY" lies under the Toy slider, between x 167.5 and 204.5.
    int left = 800, right = -1;
    // Scans a 75 by 25 window under the Toy slider for dark pixels (each channel below 90) and
    // keeps the leftmost and rightmost dark columns.
    for (int y = 425; y < 450; ++y)
        for (int x = 150; x < 225; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() < 90 && c.getGreen() < 90 && c.getBlue() < 90)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    EXPECT_NEAR (left, 167.5, 1.0);
    // right is the last dark column, so right + 1 is its right edge, which is compared with 204.5.
    EXPECT_NEAR (right + 1, 204.5, 1.0);

    // The controls at their defaults: Toy at its minimum, Bit and Filter and Mix at
    // their maximum, Input and Output in the middle.
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;
    const auto grey = juce::Colour (138, 138, 138);
    struct Probe
    {
        const char* what;
        int x, y;
        juce::Colour expected;
    };
    // At the defaults, Input and Output sit at 0 dB, the middle of -24..24, so their dot points
    // straight up; Mix at 100 puts its dot lower right.
    const Probe probes[] = {
        { "Toy thumb at the bar's left end", 90 + 13, 410, black },
        { "Toy bar", 90 + 120, 410, grey },
        { "Bit value part", 304 + 100, 410, black },
        { "Bit thumb at the right end", 304 + 180, 410, black },
        { "Filter value part", 517 + 100, 410, black },
        { "Input dot straight up", 24 + 23, 420 + 13, white },
        { "Input disc", 24 + 23, 420 + 33, black },
        { "Mix dot lower right", 727 + 28, 23 + 31, white },
        { "Mix disc", 727 + 23, 23 + 13, black },
        { "Output dot straight up", 730 + 23, 420 + 13, white },
        { "Output disc", 730 + 12, 420 + 23, black },
    };

    for (const auto& probe : probes)
        EXPECT_TRUE (PixelProbe::near (image.getPixelAt (probe.x, probe.y), probe.expected, 40))
            << probe.what << ": " << PixelProbe::describe (image.getPixelAt (probe.x, probe.y));
}

TEST_F (EditorFixture, OpensShowingTheCurrentValues)
{
    // Toy at 50 puts the thumb mid-bar, with the black value part to its left and grey bar to its
    // right. Input at its minimum of -24 moves its dot lower left, so the straight-up spot shows
    // the black disc.
    setPlainValue (processor, toyID, 50.0f);
    setPlainValue (processor, inputID, -24.0f);
    open();
    const auto image = snapshot();

    EXPECT_TRUE (PixelProbe::near (image.getPixelAt (90 + 96, 410), juce::Colours::black, 40)); // Toy thumb in the middle
    EXPECT_TRUE (PixelProbe::near (image.getPixelAt (90 + 50, 410), juce::Colours::black, 4));  // value part
    EXPECT_TRUE (PixelProbe::near (image.getPixelAt (90 + 150, 410), juce::Colour (138, 138, 138), 4));
    EXPECT_TRUE (PixelProbe::near (image.getPixelAt (24 + 17, 420 + 31), juce::Colours::white, 40)); // Input dot lower left
    EXPECT_TRUE (PixelProbe::near (image.getPixelAt (24 + 23, 420 + 13), juce::Colours::black, 4));
}
} // namespace
