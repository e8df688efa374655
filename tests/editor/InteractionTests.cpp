// The editor in a real top-level X window, driven by pointer and keyboard events
// that the X server delivers.
#include "EditorLayout.h"
#include "MessagePump.h"
#include "ProcessorFixture.h"
#include "XErrors.h"
#include "XTestInput.h"
#include "editor/PluginEditor.h"
#include "editor/ValueLabelText.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Editor = KRPlinkerToyEffectAudioProcessorEditor;

// A spot of the editor with no control, label or hover area on it.
const juce::Point<int> emptySpot { 400, 300 };

struct InteractionFixture : ::testing::Test
{
    XTestInput input;
    KRPlinkerToyEffectAudioProcessor processor;
    std::unique_ptr<Editor> editor;

    void SetUp() override
    {
        ASSERT_TRUE (input.isAvailable()) << "needs an X server with the XTest extension";
        tolerateXProtocolErrors();

        editor = std::make_unique<Editor> (processor, processor.parameterState);
        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The window is ready once the pointer is seen inside it.
        ASSERT_TRUE (MessagePump::runUntil ([this] {
            input.moveTo (toScreen (emptySpot));
            MessagePump::runFor (20);
            return editor->isMouseOver (true);
        },
                                            5000));
    }

    void TearDown() override
    {
        if (editor != nullptr && input.isAvailable())
            hover (emptySpot);

        editor.reset();
        MessagePump::runFor (20);
    }

    juce::Point<int> toScreen (juce::Point<int> editorPoint) const { return editor->localPointToGlobal (editorPoint); }

    void hover (juce::Point<int> editorPoint)
    {
        input.moveTo (toScreen (editorPoint));
        MessagePump::runFor (60);
    }

    void click (juce::Point<int> editorPoint)
    {
        hover (editorPoint);
        input.pressButton();
        MessagePump::runFor (30);
        input.releaseButton();
        MessagePump::runFor (60);
    }

    juce::Label& label (const char* name) { return EditorLayout::label (*editor, name); }
    juce::Slider& slider (const char* name) { return EditorLayout::slider (*editor, name); }
    static juce::Point<int> controlCentre (const char* name) { return EditorLayout::control (name).controlBounds.getCentre(); }
    static juce::Point<int> labelCentre (const char* name) { return EditorLayout::control (name).labelBounds.getCentre(); }

    bool labelShows (const char* name) { return label (name).isVisible(); }
    bool isFrontmost (juce::Component& c) { return editor->getChildren().getLast() == &c; }

    // Sets a parameter as a host would and lets the editor catch up.
    void automate (const char* name, float value)
    {
        setPlainValue (processor, EditorLayout::control (name).parameterID, value);
        MessagePump::runUntil ([&] { return std::abs (slider (name).getValue() - value) < 1e-3; });
    }

    float parameter (const char* name) { return plainValue (processor, EditorLayout::control (name).parameterID); }

    // Hovers over the label's place, clicks it open and types into it.
    void typeIntoLabel (const char* name, const juce::String& text)
    {
        hover (labelCentre (name));
        ASSERT_TRUE (MessagePump::runUntil ([&] { return labelShows (name); }));
        click (labelCentre (name));
        ASSERT_TRUE (MessagePump::runUntil ([&] { return label (name).isBeingEdited(); }));
        ASSERT_TRUE (MessagePump::runUntil ([&] { return label (name).getCurrentTextEditor()->hasKeyboardFocus (false); }));
        input.typeText (text);
        ASSERT_TRUE (MessagePump::runUntil ([&] { return label (name).getCurrentTextEditor()->getText() == text; }))
            << label (name).getCurrentTextEditor()->getText();
    }
};

TEST_F (InteractionFixture, HoveringEachControlShowsItsValueAndLeavingHidesIt)
{
    struct Case
    {
        const char* name;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "Toy", 37.5f, "37.50 %" },
        { "Bit", 100.0f, "100.00 %" },
        { "Filter", 999.0f, "999 Hz" },
        { "Input", -24.0f, "-24.0 dB" },
        { "Mix", 0.0f, "0.00 %" },
        { "Output", 3.5f, "3.5 dB" },
    };

    for (const auto& c : cases)
        automate (c.name, c.value);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hover (controlCentre (c.name));
        ASSERT_TRUE (MessagePump::runUntil ([&] { return labelShows (c.name); }));
        EXPECT_EQ (label (c.name).getText(), juce::String (c.text));
        EXPECT_TRUE (isFrontmost (label (c.name)));

        hover (emptySpot);
        EXPECT_TRUE (MessagePump::runUntil ([&] { return ! labelShows (c.name); }));
    }
}

TEST_F (InteractionFixture, DragKeepsTheLabelUntilReleaseAndItFollowsTheValue)
{
    const auto bounds = EditorLayout::control ("Toy").controlBounds;
    const auto start = bounds.getCentre();

    hover (start);
    input.pressButton();
    ASSERT_TRUE (MessagePump::runUntil ([&] { return labelShows ("Toy"); }));

    // Drag right and up, out of the slider and past its label.
    for (int step = 1; step <= 8; ++step)
    {
        hover (start + juce::Point<int> (step * 5, -step * 9));
        EXPECT_TRUE (labelShows ("Toy")) << "step " << step;
        EXPECT_EQ (label ("Toy").getText(), ValueLabelText::percent (slider ("Toy").getValue())) << "step " << step;
    }

    EXPECT_FALSE (bounds.contains (start + juce::Point<int> (40, -72)));
    EXPECT_TRUE (MessagePump::runUntil ([&] { return parameter ("Toy") > 60.0f; })) << parameter ("Toy");
    EXPECT_NEAR (parameter ("Toy"), (float) slider ("Toy").getValue(), 1e-3f);
    EXPECT_TRUE (labelShows ("Toy"));

    input.releaseButton();
    EXPECT_TRUE (MessagePump::runUntil ([&] { return ! labelShows ("Toy"); }));

    // Released inside, the label stays until the pointer leaves.
    hover (start);
    input.pressButton();
    MessagePump::runFor (30);
    hover (start + juce::Point<int> (-30, 0));
    input.releaseButton();
    MessagePump::runFor (100);
    EXPECT_TRUE (labelShows ("Toy"));
    EXPECT_EQ (label ("Toy").getText(), ValueLabelText::percent (parameter ("Toy")));

    hover (emptySpot);
    EXPECT_TRUE (MessagePump::runUntil ([&] { return ! labelShows ("Toy"); }));
}

TEST_F (InteractionFixture, HoveringALabelsPlaceRevealsItWithTheCurrentValue)
{
    struct Case
    {
        const char* name;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "Toy", 12.5f, "12.50 %" },
        { "Bit", 5.0f, "5.00 %" },
        { "Filter", 2500.0f, "2.5 kHz" },
        { "Input", 6.0f, "6.0 dB" },
        { "Mix", 100.0f, "100.00 %" },
        { "Output", -24.0f, "-24.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // First a reveal that writes a value, then a change made while hidden.
        hover (controlCentre (c.name));
        ASSERT_TRUE (MessagePump::runUntil ([&] { return labelShows (c.name); }));
        hover (emptySpot);
        ASSERT_TRUE (MessagePump::runUntil ([&] { return ! labelShows (c.name); }));
        automate (c.name, c.value);
        ASSERT_FALSE (labelShows (c.name));

        hover (labelCentre (c.name));
        ASSERT_TRUE (MessagePump::runUntil ([&] { return labelShows (c.name); }));
        MessagePump::runFor (100);
        EXPECT_TRUE (labelShows (c.name)) << "the label now under the pointer keeps itself shown";
        EXPECT_TRUE (isFrontmost (label (c.name)));
        EXPECT_EQ (label (c.name).getText(), juce::String (c.text));

        hover (emptySpot);
        EXPECT_TRUE (MessagePump::runUntil ([&] { return ! labelShows (c.name); }));
    }
}

TEST_F (InteractionFixture, TypedValuesSetTheControlClampedToItsRange)
{
    struct Case
    {
        const char* name;
        float start;
        const char* typed;
        float expected;
        const char* shown;
    };
    const Case cases[] = {
        { "Filter", 18000.0f, "2 kHz", 2000.0f, "2.0 kHz" },
        { "Filter", 18000.0f, "2kHz", 2000.0f, "2.0 kHz" },
        { "Filter", 18000.0f, "2000", 2000.0f, "2.0 kHz" },
        { "Filter", 18000.0f, "1.5k", 100.0f, "100 Hz" }, // no "kHz": 1.5 Hz, clamped up
        { "Filter", 18000.0f, "abc", 100.0f, "100 Hz" },  // no number reads as 0
        { "Mix", 50.0f, "150", 100.0f, "100.00 %" },
        { "Toy", 10.0f, "50", 50.0f, "50.00 %" },
        { "Output", 0.0f, "-30 dB", -24.0f, "-24.0 dB" },
        { "Input", 0.0f, "4.5", 4.5f, "4.5 dB" },
        { "Bit", 50.0f, "0 %", 5.0f, "5.00 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " \"" + c.typed + "\"");
        automate (c.name, c.start);

        typeIntoLabel (c.name, c.typed);
        input.pressReturn();
        EXPECT_TRUE (MessagePump::runUntil ([&] { return std::abs (parameter (c.name) - c.expected) < 1e-3f; }))
            << parameter (c.name);
        EXPECT_NEAR (slider (c.name).getValue(), c.expected, 1e-3);
        EXPECT_FALSE (label (c.name).isBeingEdited());

        // The edit's end hides the label; the pointer still rests on its place, so
        // it shows again, with the new value rather than the typed text.
        EXPECT_TRUE (MessagePump::runUntil ([&] { return labelShows (c.name) && label (c.name).getText() == c.shown; }))
            << labelShows (c.name) << " " << label (c.name).getText();

        hover (emptySpot);
        EXPECT_TRUE (MessagePump::runUntil ([&] { return ! labelShows (c.name); }));
    }
}

TEST_F (InteractionFixture, EditsThatEndWithoutANumberLeaveTheValue)
{
    struct Case
    {
        const char* name;
        float start;
        const char* typed;
        std::function<void (XTestInput&)> finish;
        const char* finalText;
    };
    const Case cases[] = {
        { "Filter", 18000.0f, "500", [] (XTestInput& in) { in.pressEscape(); }, nullptr },
        { "Bit", 50.0f, "nan", [] (XTestInput& in) { in.pressReturn(); }, "50.00 %" },
        { "Mix", 40.0f, "nan %", [] (XTestInput& in) { in.pressReturn(); }, "40.00 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " \"" + c.typed + "\"");
        automate (c.name, c.start);

        typeIntoLabel (c.name, c.typed);
        c.finish (input);
        ASSERT_TRUE (MessagePump::runUntil ([&] { return ! label (c.name).isBeingEdited(); }));
        MessagePump::runFor (100);

        EXPECT_FLOAT_EQ (parameter (c.name), c.start);
        EXPECT_DOUBLE_EQ (slider (c.name).getValue(), (double) c.start);
        if (c.finalText != nullptr)
        {
            EXPECT_EQ (label (c.name).getText(), juce::String (c.finalText));
        }

        hover (emptySpot);
        MessagePump::runUntil ([&] { return ! labelShows (c.name); });
    }
}

// A refresh that writes a label being edited closes its editor without committing.
TEST_F (InteractionFixture, AutomationWhileTypingDiscardsTheText)
{
    typeIntoLabel ("Filter", "500");

    std::thread host ([&] { setPlainValue (processor, toyID, 20.0f); });
    host.join();

    EXPECT_TRUE (MessagePump::runUntil ([&] { return ! label ("Filter").isBeingEdited(); }));
    MessagePump::runFor (100);
    EXPECT_FLOAT_EQ (parameter ("Filter"), 18000.0f);
    EXPECT_FLOAT_EQ (parameter ("Toy"), 20.0f);
    EXPECT_EQ (label ("Filter").getText(), "18.0 kHz");
}

TEST_F (InteractionFixture, DoubleClickResetsToTheDefault)
{
    struct Case
    {
        const char* name;
        float start, defaultValue;
        const char* text;
    };
    const Case cases[] = {
        { "Toy", 60.0f, 0.0f, "0.00 %" },
        { "Bit", 20.0f, 100.0f, "100.00 %" },
        { "Filter", 500.0f, 18000.0f, "18.0 kHz" },
        { "Input", 10.0f, 0.0f, "0.0 dB" },
        { "Mix", 30.0f, 100.0f, "100.00 %" },
        { "Output", -12.0f, 0.0f, "0.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        automate (c.name, c.start);

        hover (controlCentre (c.name));
        for (int i = 0; i < 2; ++i)
        {
            input.pressButton();
            MessagePump::runFor (20);
            input.releaseButton();
            MessagePump::runFor (20);
        }

        EXPECT_TRUE (MessagePump::runUntil ([&] { return std::abs (parameter (c.name) - c.defaultValue) < 1e-3f; }))
            << parameter (c.name);
        EXPECT_EQ (label (c.name).getText(), juce::String (c.text));
        hover (emptySpot);
        MessagePump::runFor (400); // not part of the next control's double click
    }
}

TEST_F (InteractionFixture, AutomationFromAnotherThreadUpdatesTheShownLabel)
{
    hover (controlCentre ("Filter"));
    ASSERT_TRUE (MessagePump::runUntil ([&] { return labelShows ("Filter"); }));
    EXPECT_EQ (label ("Filter").getText(), "18.0 kHz");

    for (auto [value, text] : { std::pair { 2500.0f, "2.5 kHz" }, std::pair { 999.0f, "999 Hz" }, std::pair { 1000.0f, "1.0 kHz" } })
    {
        std::thread host ([&, value = value] { setPlainValue (processor, filterID, value); });
        host.join();
        EXPECT_TRUE (MessagePump::runUntil ([&, text = text] { return label ("Filter").getText() == text; }))
            << label ("Filter").getText();
        EXPECT_TRUE (labelShows ("Filter"));
    }

    // Another control's hidden label is left alone.
    std::thread host ([&] { setPlainValue (processor, toyID, 20.0f); });
    host.join();
    MessagePump::runUntil ([&] { return std::abs (slider ("Toy").getValue() - 20.0) < 1e-3; });
    EXPECT_FALSE (labelShows ("Toy"));
    EXPECT_EQ (label ("Toy").getText(), "Toy");
}
} // namespace
