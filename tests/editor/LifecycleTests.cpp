// Opening and closing the editor many times, as hosts do, while parameters move.
#include "EditorLayout.h"
#include "MessagePump.h"
#include "ProcessorFixture.h"
#include "XErrors.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Clear of the window that the pointer tests use, should both run at once.
const juce::Point<int> windowPosition { 480, 570 };

// Counts every gesture: the editor's attachments wrap each write they make in one.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool) override { ++gestures; }

    juce::AudioProcessor& processor;
    std::atomic<int> gestures { 0 };
};

void openShowAndClose (KRPlinkerToyEffectAudioProcessor& processor, int pumpMilliseconds)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds().getWidth(), 800);
    EXPECT_EQ (editor->getBounds().getHeight(), 500);

    editor->setTopLeftPosition (windowPosition);
    editor->addToDesktop (0);
    editor->setVisible (true);
    MessagePump::runFor (pumpMilliseconds);
    editor.reset();
}

TEST (EditorLifecycle, OpensAndClosesTwoHundredTimesWhileAnotherThreadAutomates)
{
    tolerateXProtocolErrors();
    KRPlinkerToyEffectAudioProcessor processor;
    GestureCounter counter (processor);

    std::atomic<bool> automating { true };
    std::array<std::atomic<float>, 6> lastWritten {};
    std::thread host ([&] {
        juce::Random random (42);
        while (automating)
        {
            for (size_t i = 0; i < EditorLayout::controls.size(); ++i)
            {
                const auto* id = EditorLayout::controls[i].parameterID;
                ::parameter (processor, id).setValueNotifyingHost (random.nextFloat());
                lastWritten[i] = plainValue (processor, id);
            }
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        openShowAndClose (processor, 8);
        ASSERT_EQ (processor.getActiveEditor(), nullptr);
    }

    automating = false;
    host.join();
    MessagePump::runFor (50);

    // No editor wrote anything back: each parameter holds its last automated value.
    EXPECT_EQ (counter.gestures.load(), 0);
    for (size_t i = 0; i < EditorLayout::controls.size(); ++i)
        EXPECT_FLOAT_EQ (plainValue (processor, EditorLayout::controls[i].parameterID), lastWritten[i].load())
            << EditorLayout::controls[i].name;
}

TEST (EditorLifecycle, OpeningAndClosingLeavesParametersUnchanged)
{
    tolerateXProtocolErrors();
    KRPlinkerToyEffectAudioProcessor processor;

    const float values[] = { 37.5f, 5.0f, 999.0f, -24.0f, 0.0f, 3.5f };
    for (size_t i = 0; i < EditorLayout::controls.size(); ++i)
        setPlainValue (processor, EditorLayout::controls[i].parameterID, values[i]);

    GestureCounter counter (processor);
    for (int i = 0; i < 20; ++i)
        openShowAndClose (processor, 20);
    MessagePump::runFor (50);

    EXPECT_EQ (counter.gestures.load(), 0);
    for (size_t i = 0; i < EditorLayout::controls.size(); ++i)
        EXPECT_FLOAT_EQ (plainValue (processor, EditorLayout::controls[i].parameterID), values[i])
            << EditorLayout::controls[i].name;
}
} // namespace
