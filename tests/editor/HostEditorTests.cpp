// The built VST3 bundle loaded through JUCE's VST3 hosting: the host's view of the editor.
#include "MessagePump.h"
#include "XErrors.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
TEST (EditorInHost, HostOpensAnEightHundredByFiveHundredViewAndClosesIt)
{
    tolerateXProtocolErrors();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, PLINKER_VST3_BUNDLE);
    ASSERT_EQ (types.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());

    // Twice: a host may close the editor and open it again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> view (instance->createEditorIfNeeded());
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (view->getWidth(), 800);
        EXPECT_EQ (view->getHeight(), 500);
        EXPECT_FALSE (view->isResizable());

        // Shown, the plug-in's window is attached inside the host's and keeps its size.
        view->setTopLeftPosition (480, 570);
        view->addToDesktop (0);
        view->setVisible (true);
        MessagePump::runFor (300);
        EXPECT_TRUE (view->isShowing());
        EXPECT_EQ (view->getWidth(), 800);
        EXPECT_EQ (view->getHeight(), 500);

        view.reset();
        MessagePump::runFor (50);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    instance.reset();
    MessagePump::runFor (50);
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
