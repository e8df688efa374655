#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/ChannelState.h"

#include <atomic>
#include <memory>
#include <vector>

class KRPlinkerToyEffectAudioProcessor : public juce::AudioProcessor,
                                         public juce::AudioProcessorValueTreeState::Listener,
                                         private juce::ValueTree::Listener
{
public:
    // DSP state of one audio channel: oversampler, hold memory, filter and gains.
    using ChannelState = plinker::ChannelState;

    KRPlinkerToyEffectAudioProcessor();
    ~KRPlinkerToyEffectAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Re-reads all six parameters and asks the audio thread to retune every channel.
    void updateParameters();
    // Sets every channel's input and output gain from the cached values.
    void updateGainStages();

    juce::AudioProcessorValueTreeState parameterState;

    // Written on whichever thread changes a parameter, read by the audio thread.
    // Each starts at its parameter's default.
    std::atomic<float> toyValue, bitcrushValue, filterValue, inputValue, mixValue, outputValue;

    // Touched only by prepareToPlay, releaseResources and processBlock, never while
    // another of them runs, so a parameter change on another thread never reaches it.
    std::vector<ChannelState> channelStates;

    // Highest cutoff the filter is given: just below half the sample rate.
    static float limitCutoff (float cutoffHz, double sampleRate);

private:
    void retuneChannelStates();

    // Called inside replaceState: writes each parameter's running value into its child.
    void valueTreeRedirected (juce::ValueTree& state) override;

    std::atomic<bool> retunePending { false };
    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 0;
    juce::AudioBuffer<float> dryCopy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KRPlinkerToyEffectAudioProcessor)
};
