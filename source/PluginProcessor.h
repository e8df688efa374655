#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

class KRPlinkerToyEffectAudioProcessor : public juce::AudioProcessor,
                                         public juce::AudioProcessorValueTreeState::Listener
{
public:
    // DSP state of one audio channel.
    struct ChannelState
    {
        ChannelState();

        std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
        float heldSample = 0.0f;
        int holdCounter = 0;
        juce::dsp::StateVariableTPTFilter<float> filter;
        juce::dsp::Gain<float> inputGain;
        juce::dsp::Gain<float> outputGain;
        juce::dsp::Gain<float> wetGain;
    };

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
    // Values derived once per block from the cached parameters.
    struct BlockSettings
    {
        float mix;
        bool toyOn;
        float bias;
        bool bitOn;
        bool quantise;
        float levels;
        int holdCount;
    };

    BlockSettings makeBlockSettings() const;
    void retuneChannelStates();
    void processChannel (ChannelState& state, float* samples, int numSamples, const BlockSettings& settings);
    void holdAndQuantise (ChannelState& state, float* samples, int numSamples, const BlockSettings& settings) const;

    std::atomic<bool> retunePending { false };
    double preparedSampleRate = 44100.0;
    int preparedBlockSize = 0;
    juce::AudioBuffer<float> dryCopy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KRPlinkerToyEffectAudioProcessor)
};
