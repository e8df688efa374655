#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// JUCE objects expect an initialised framework with a message manager.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
