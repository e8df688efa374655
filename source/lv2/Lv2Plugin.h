#pragma once

#include "Lv2Ports.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/core/lv2.h>

#include <array>
#include <memory>

// One LV2 instance around the processor. The parameters are plain control ports: run()
// reads them once per call and hands the processor the ones that changed, as a VST3 host's
// parameter changes are handed over, so the processor's own value handling applies.
class Lv2Plugin
{
public:
    Lv2Plugin (double sampleRate, const LV2_Feature* const* features);
    ~Lv2Plugin();

    void connect (uint32_t port, void* data);
    void activate();
    void run (uint32_t numSamples);
    void deactivate();

    juce::AudioProcessor& getProcessor() { return *processor; }

    // The processor parameter behind a control port, or nullptr for any other port.
    juce::RangedAudioParameter* parameterForPort (uint32_t port) const;

    // True while activate() moves the parameters to and fro: no change a host should hear of.
    bool isTouchingParameters() const { return touchingParameters; }

private:
    void applyControlPorts();
    void processChunk (uint32_t start, uint32_t length);

    // Largest run() slice the processor is prepared for when the host does not say.
    static constexpr int defaultMaximumBlockSize = 1024;
    static constexpr int largestMaximumBlockSize = 16384;

    static int maximumBlockSize (const LV2_Feature* const* features);

    const double sampleRate;
    const int blockSize;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
#if JUCE_LINUX || JUCE_BSD
    // The editor's message loop while no UI is open; a UI runs it from the host's UI thread.
    struct MessageThreadReference;
    std::unique_ptr<MessageThreadReference> messageThread;
#endif
    std::unique_ptr<juce::AudioProcessor> processor;
    std::array<juce::RangedAudioParameter*, ParameterTable::numParameters> parameters {};

    std::array<const float*, Lv2Ports::numAudioChannels> audioInputs {};
    std::array<float*, Lv2Ports::numAudioChannels> audioOutputs {};
    std::array<const float*, ParameterTable::numParameters> parameterPorts {};
    std::array<float, ParameterTable::numParameters> lastPortValues {};
    std::array<bool, ParameterTable::numParameters> portValueApplied {};
    const float* enabledPort = nullptr;

    juce::AudioBuffer<float> work;
    juce::MidiBuffer noMidi;
    bool active = false;
    bool touchingParameters = false;

    JUCE_DECLARE_NON_COPYABLE (Lv2Plugin)
};
