/*
 * Checks what the processor reports to a host about itself: its name, no MIDI, zero tail and
 * latency, one program, an editor, stereo buses by default and the channel layouts it accepts.
 * Each test builds a fresh processor and mostly just queries it. The program loop is the
 * exception: it calls the program setters and then checks that they change nothing visible.
 */
#include "ProcessorFixture.h"

TEST (Identity, CapabilityAnswers)
{
    KRPlinkerToyEffectAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Plinker Lofi Toy Effect");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    // Out-of-range indices such as -1 and 99 are mixed with 0 and 1; with a single program, no
    // index moves the current program off 0, and renaming leaves every name empty.
    for (int index : { -1, 0, 1, 99 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Renamed");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), "");
    }
}

TEST (Identity, BusesDefaultToStereoInAndOut)
{
    KRPlinkerToyEffectAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

TEST (Identity, OnlyMonoToMonoAndStereoToStereoAreAccepted)
{
    using Set = juce::AudioChannelSet;

    // One row per layout: a label for failure messages, the single input and output set, and the
    // verdict expected.
    struct Case
    {
        const char* name;
        Set input;
        Set output;
        bool accepted;
    };

    // Only the two matched layouts pass; discrete one- and two-channel sets are rejected even
    // though their channel counts equal mono and stereo, as are disabled buses and the surround
    // sets.
    const Case cases[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "no input to mono", Set::disabled(), Set::mono(), false },
        { "no input to stereo", Set::disabled(), Set::stereo(), false },
        { "stereo to nothing", Set::stereo(), Set::disabled(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
        { "LCR to LCR", Set::createLCR(), Set::createLCR(), false },
        { "left only", Set::discreteChannels (1), Set::discreteChannels (1), false },
        { "two discrete", Set::discreteChannels (2), Set::discreteChannels (2), false },
    };

    KRPlinkerToyEffectAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.name;
        // The layout is asked through both entry points, and each must give the table's verdict.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }

    // A layout with no buses at all is rejected too.
    EXPECT_FALSE (processor.isBusesLayoutSupported ({})) << "no buses at all";
}
