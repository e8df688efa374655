// JUCE's message thread for plug-ins needs the X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "Lv2Plugin.h"
#include "Lv2Features.h"

#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <optional>

#if JUCE_LINUX || JUCE_BSD
struct Lv2Plugin::MessageThreadReference
{
    juce::SharedResourcePointer<juce::detail::MessageThread> thread;
};
#endif

namespace
{
// An integer option's value, if the host gave that option as an atom:Int or atom:Long.
std::optional<int64_t> integerOption (const LV2_Options_Option* options, const LV2_URID_Map& map, const char* key)
{
    const auto keyUrid = map.map (map.handle, key);
    const auto intUrid = map.map (map.handle, LV2_ATOM__Int);
    const auto longUrid = map.map (map.handle, LV2_ATOM__Long);

    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
    {
        if (option->key != keyUrid || option->value == nullptr)
            continue;

        if (option->type == intUrid && option->size == sizeof (int32_t))
            return *static_cast<const int32_t*> (option->value);

        if (option->type == longUrid && option->size == sizeof (int64_t))
            return *static_cast<const int64_t*> (option->value);
    }

    return {};
}
} // namespace

int Lv2Plugin::maximumBlockSize (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findLv2Feature (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (findLv2Feature (features, LV2_OPTIONS__options));

    if (map == nullptr || options == nullptr)
        return defaultMaximumBlockSize;

    // Runs longer than this are split anyway, so a missing or odd value only costs calls.
    for (const auto* key : { LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
        if (const auto value = integerOption (options, *map, key); value.has_value() && *value > 0)
            return static_cast<int> (std::min<int64_t> (*value, largestMaximumBlockSize));

    return defaultMaximumBlockSize;
}

Lv2Plugin::Lv2Plugin (double rate, const LV2_Feature* const* features)
    : sampleRate (rate),
      blockSize (maximumBlockSize (features))
#if JUCE_LINUX || JUCE_BSD
      ,
      messageThread (std::make_unique<MessageThreadReference>())
#endif
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    processor.reset (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    const auto& table = ParameterTable::all();

    for (size_t i = 0; i < table.size(); ++i)
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == table[i].id)
                parameters[i] = ranged;

    lastPortValues.fill (0.0f);
    portValueApplied.fill (false);
}

Lv2Plugin::~Lv2Plugin()
{
    processor.reset();
}

void Lv2Plugin::connect (uint32_t port, void* data)
{
    if (port < Lv2Ports::firstAudioOutput)
        audioInputs[port - Lv2Ports::firstAudioInput] = static_cast<const float*> (data);
    else if (port < Lv2Ports::firstParameter)
        audioOutputs[port - Lv2Ports::firstAudioOutput] = static_cast<float*> (data);
    else if (port < Lv2Ports::enabled)
        parameterPorts[port - Lv2Ports::firstParameter] = static_cast<const float*> (data);
    else if (port == Lv2Ports::enabled)
        enabledPort = static_cast<const float*> (data);
}

juce::RangedAudioParameter* Lv2Plugin::parameterForPort (uint32_t port) const
{
    if (port < Lv2Ports::firstParameter || port >= Lv2Ports::enabled)
        return nullptr;

    return parameters[port - Lv2Ports::firstParameter];
}

void Lv2Plugin::activate()
{
    // JUCE's listener lists grow on their first call: make that happen here, not in run().
    const juce::ScopedValueSetter<bool> warmingUp (touchingParameters, true);

    for (auto* parameter : parameters)
    {
        if (parameter == nullptr)
            continue;

        const auto value = parameter->getValue();
        parameter->setValueNotifyingHost (value < 0.5f ? 1.0f : 0.0f);
        parameter->setValueNotifyingHost (value);
    }

    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    work.setSize (static_cast<int> (Lv2Ports::numAudioChannels), blockSize);
    work.clear();
    active = true;
}

void Lv2Plugin::deactivate()
{
    active = false;
    processor->releaseResources();
}

void Lv2Plugin::applyControlPorts()
{
    const auto& table = ParameterTable::all();

    for (size_t i = 0; i < parameterPorts.size(); ++i)
    {
        if (parameterPorts[i] == nullptr || parameters[i] == nullptr)
            continue;

        // A value that is not a number keeps the last one; one out of range is clamped.
        const auto value = *parameterPorts[i];

        if (! std::isfinite (value) || (portValueApplied[i] && juce::exactlyEqual (value, lastPortValues[i])))
            continue;

        lastPortValues[i] = value;
        portValueApplied[i] = true;

        // Only a port the host changed is handed on: a change made in the editor stays
        // until the host moves the port, which it does when the editor tells it.
        const auto clamped = juce::jlimit (table[i].minimum, table[i].maximum, value);
        parameters[i]->setValueNotifyingHost (parameters[i]->convertTo0to1 (clamped));
    }
}

void Lv2Plugin::run (uint32_t numSamples)
{
    if (! active)
    {
        for (auto* output : audioOutputs)
            if (output != nullptr)
                std::fill (output, output + numSamples, 0.0f);

        return;
    }

    applyControlPorts();

    for (uint32_t start = 0; start < numSamples; start += static_cast<uint32_t> (blockSize))
        processChunk (start, std::min (numSamples - start, static_cast<uint32_t> (blockSize)));
}

void Lv2Plugin::processChunk (uint32_t start, uint32_t length)
{
    // Through a buffer of our own: a host may hand the same memory as input and output.
    for (uint32_t c = 0; c < Lv2Ports::numAudioChannels; ++c)
    {
        auto* destination = work.getWritePointer (static_cast<int> (c));

        if (audioInputs[c] != nullptr)
            std::copy (audioInputs[c] + start, audioInputs[c] + start + length, destination);
        else
            std::fill (destination, destination + length, 0.0f);
    }

    // The host's bypass lets the input through unchanged, as JUCE's does for the VST3.
    // A toggle is off at zero and below; anything else, even not a number, is on.
    const auto enabled = enabledPort == nullptr || ! (*enabledPort <= 0.0f);

    if (enabled)
    {
        juce::AudioBuffer<float> chunk (work.getArrayOfWritePointers(), work.getNumChannels(), static_cast<int> (length));
        processor->processBlock (chunk, noMidi);
    }

    for (uint32_t c = 0; c < Lv2Ports::numAudioChannels; ++c)
        if (audioOutputs[c] != nullptr)
            std::copy (work.getReadPointer (static_cast<int> (c)), work.getReadPointer (static_cast<int> (c)) + length, audioOutputs[c] + start);
}
