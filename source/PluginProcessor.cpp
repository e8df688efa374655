#include "PluginProcessor.h"

#include "ParameterIDs.h"
#include "ParameterText.h"
#include "PluginEditor.h"
#include "UntrustedText.h"
#include "XmlNestingDepth.h"

#include <cmath>

namespace
{
// In the order the processor registers as their listener.
const char* const allParameterIDs[] = { toyID, bitcrushID, filterID, inputID, mixID, outputID };

constexpr float filterResonance = 0.7f;
constexpr float wetTrimDecibels = -6.0f;

// Deepest element nesting a saved state may have. Our own blocks nest two deep; the
// limit only keeps the recursive XML reader, and the value tree built from what it
// reads, away from hostile input.
constexpr int maxStateNesting = 64;

std::unique_ptr<juce::AudioParameterFloat> makeParameter (const char* id,
                                                          const char* name,
                                                          juce::NormalisableRange<float> range,
                                                          float defaultValue,
                                                          juce::String (*toText) (float, int),
                                                          float (*fromText) (const juce::String&))
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 },
                                                        name,
                                                        range,
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes()
                                                            .withStringFromValueFunction (toText)
                                                            .withValueFromStringFunction (fromText));
}

// The XML text of a saved-state block, taken as juce::AudioProcessor::getXmlFromBinary
// takes it: empty when the block is too short, has no magic or a length of 0 or less.
juce::String stateText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return {};

    // Hosts hand back whatever bytes they hold; keep the reader on complete characters.
    return textFromUntrustedUTF8 (static_cast<const char*> (data) + 8, std::min (sizeInBytes - 8, length));
}

// The XML reader keeps every copy of an attribute that an element repeats, and a value
// tree built from it then reads one copy and saves another. Keep the first, as a
// reader of the text would; the nesting is already known to be shallow.
void dropRepeatedAttributes (juce::XmlElement& element)
{
    juce::StringPairArray firstOfEach (false);
    juce::StringArray order;

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = element.getAttributeName (i);

        if (! order.contains (name))
        {
            order.add (name);
            firstOfEach.set (name, element.getAttributeValue (i));
        }
    }

    if (order.size() != element.getNumAttributes())
    {
        element.removeAllAttributes();

        for (const auto& name : order)
            element.setAttribute (name, firstOfEach[name]);
    }

    for (auto* child : element.getChildIterator())
        dropRepeatedAttributes (*child);
}
} // namespace

KRPlinkerToyEffectAudioProcessor::ChannelState::ChannelState()
    : oversampler (std::make_unique<juce::dsp::Oversampling<float>> (1,
                                                                     4,
                                                                     juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                                     true,
                                                                     false))
{
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    filter.setResonance (filterResonance);
    wetGain.setGainDecibels (wetTrimDecibels);
}

KRPlinkerToyEffectAudioProcessor::KRPlinkerToyEffectAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout())
{
    for (auto* id : allParameterIDs)
        parameterState.addParameterListener (id, this);
}

KRPlinkerToyEffectAudioProcessor::~KRPlinkerToyEffectAudioProcessor()
{
    for (auto* id : allParameterIDs)
        parameterState.removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout KRPlinkerToyEffectAudioProcessor::createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    using namespace ParameterText;

    std::vector<std::unique_ptr<juce::AudioParameterFloat>> parameters;
    parameters.push_back (makeParameter (toyID, toyName, Range (0.0f, 100.0f, 0.1f, 1.0f), 0.0f, percentToText, textToNumber));
    parameters.push_back (makeParameter (bitcrushID, bitcrushName, Range (5.0f, 100.0f, 0.1f, 1.0f), 100.0f, bitToText, textToNumber));
    parameters.push_back (makeParameter (filterID, filterName, Range (100.0f, 18000.0f, 1.0f, 0.3f), 18000.0f, filterToText, textToFilter));
    parameters.push_back (makeParameter (inputID, inputName, Range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f, decibelsToText, textToNumber));
    parameters.push_back (makeParameter (mixID, mixName, Range (0.0f, 100.0f, 0.1f, 1.0f), 100.0f, percentToText, textToNumber));
    parameters.push_back (makeParameter (outputID, outputName, Range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f, decibelsToText, textToNumber));

    return { std::make_move_iterator (parameters.begin()), std::make_move_iterator (parameters.end()) };
}

//==============================================================================
const juce::String KRPlinkerToyEffectAudioProcessor::getName() const { return "Plinker Lofi Toy Effect"; }
double KRPlinkerToyEffectAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KRPlinkerToyEffectAudioProcessor::acceptsMidi() const { return false; }
bool KRPlinkerToyEffectAudioProcessor::producesMidi() const { return false; }
bool KRPlinkerToyEffectAudioProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorEditor* KRPlinkerToyEffectAudioProcessor::createEditor() { return new KRPlinkerToyEffectAudioProcessorEditor (*this, parameterState); }
bool KRPlinkerToyEffectAudioProcessor::hasEditor() const { return true; }
int KRPlinkerToyEffectAudioProcessor::getNumPrograms() { return 1; }
int KRPlinkerToyEffectAudioProcessor::getCurrentProgram() { return 0; }
void KRPlinkerToyEffectAudioProcessor::setCurrentProgram (int) {}
const juce::String KRPlinkerToyEffectAudioProcessor::getProgramName (int) { return {}; }
void KRPlinkerToyEffectAudioProcessor::changeProgramName (int, const juce::String&) {}

bool KRPlinkerToyEffectAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void KRPlinkerToyEffectAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameterState.copyState();

    // A parameter a host has set to a value that is not a number saves the value the
    // chain kept instead, so that a project never stores "nan".
    const std::pair<const char*, const std::atomic<float>*> cachedValues[] = {
        { toyID, &toyValue }, { bitcrushID, &bitcrushValue }, { filterID, &filterValue },
        { inputID, &inputValue }, { mixID, &mixValue }, { outputID, &outputValue },
    };

    for (const auto& [id, cached] : cachedValues)
    {
        auto child = state.getChildWithProperty ("id", id);

        if (child.isValid() && ! std::isfinite (static_cast<double> (child["value"])))
            child.setProperty ("value", static_cast<double> (cached->load()), nullptr);
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void KRPlinkerToyEffectAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto text = stateText (data, sizeInBytes);

    if (text.isEmpty() || xmlNestingDepth (text, maxStateNesting) > maxStateNesting)
        return;

    const auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
        return;

    dropRepeatedAttributes (*xml);
    auto newState = juce::ValueTree::fromXml (*xml);

    // A value that reads as NaN would pass the range clamp untouched; such text reads as 0.
    for (auto child : newState)
        if (const auto* value = child.getPropertyPointer ("value"))
            if (std::isnan (static_cast<float> (*value)))
                child.setProperty ("value", 0.0, nullptr);

    // A parameter the document does not name keeps its current value. The tree would
    // reset it to its default when it adds the missing child, so add it here, with the
    // value, in the same ascending ID order the tree uses.
    juce::StringArray missingIDs;
    for (auto* id : allParameterIDs)
        if (! newState.getChildWithProperty ("id", id).isValid())
            missingIDs.add (id);
    missingIDs.sort (false);

    for (const auto& id : missingIDs)
        newState.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", static_cast<double> (parameterState.getRawParameterValue (id)->load()) } }),
                              nullptr);

    parameterState.replaceState (newState);
}

//==============================================================================
void KRPlinkerToyEffectAudioProcessor::parameterChanged (const juce::String&, float)
{
    updateParameters();
}

void KRPlinkerToyEffectAudioProcessor::updateParameters()
{
    // A host may hand a parameter a value that is not a number (JUCE's VST3 wrapper
    // passes it on). The chain then keeps the last valid value: a fresh instance's
    // cached values are the defaults.
    const auto read = [this] (const char* id, std::atomic<float>& cached)
    {
        const auto value = parameterState.getRawParameterValue (id)->load();

        if (std::isfinite (value))
            cached = value;
    };

    read (toyID, toyValue);
    read (bitcrushID, bitcrushValue);
    read (filterID, filterValue);
    read (inputID, inputValue);
    read (mixID, mixValue);
    read (outputID, outputValue);

    // Filter coefficients and gains belong to the audio thread: it retunes them before
    // its next block, so a change from any thread never meets a block half way.
    retunePending = true;
}

void KRPlinkerToyEffectAudioProcessor::updateGainStages()
{
    for (auto& state : channelStates)
    {
        state.inputGain.setGainDecibels (inputValue);
        state.outputGain.setGainDecibels (outputValue);
    }
}

void KRPlinkerToyEffectAudioProcessor::retuneChannelStates()
{
    const auto cutoff = limitCutoff (filterValue, preparedSampleRate);

    for (auto& state : channelStates)
    {
        state.filter.setCutoffFrequency (cutoff);
        state.filter.setResonance (filterResonance);
    }

    updateGainStages();
}

float KRPlinkerToyEffectAudioProcessor::limitCutoff (float cutoffHz, double sampleRate)
{
    // The state-variable filter is only defined below half the sample rate.
    return std::min (cutoffHz, static_cast<float> (sampleRate * 0.49));
}

//==============================================================================
void KRPlinkerToyEffectAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    updateParameters();

    preparedSampleRate = sampleRate;
    preparedBlockSize = std::max (1, samplesPerBlock);
    channelStates.resize (static_cast<size_t> (getTotalNumInputChannels()));
    dryCopy.setSize (1, preparedBlockSize);

    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (preparedBlockSize), 1 };

    for (auto& state : channelStates)
    {
        state.oversampler->initProcessing (static_cast<size_t> (preparedBlockSize));
        state.filter.prepare (spec);
        state.filter.reset();
        state.inputGain.prepare (spec);
        state.outputGain.prepare (spec);
        state.wetGain.prepare (spec);
        state.heldSample = 0.0f;
        state.holdCounter = 0;
    }

    retuneChannelStates();
}

void KRPlinkerToyEffectAudioProcessor::releaseResources()
{
    for (auto& state : channelStates)
    {
        state.oversampler->reset();
        state.filter.reset();
        state.inputGain.reset();
        state.outputGain.reset();
        state.wetGain.reset();
        state.heldSample = 0.0f;
        state.holdCounter = 0;
    }
}

//==============================================================================
KRPlinkerToyEffectAudioProcessor::BlockSettings KRPlinkerToyEffectAudioProcessor::makeBlockSettings() const
{
    const float toy = toyValue;
    const float bit = bitcrushValue;

    const float m = mixValue.load() / 100.0f;
    const float t = toy / 100.0f;
    const float bias = (0.8f * t - 0.4f) * 0.5f;
    const float b = ((bit - 5.0f) / 95.0f) * 15.0f + 1.0f;
    const float levels = std::pow (2.0f, b);
    const auto holdCount = static_cast<int> (((100.0f - bit) / 95.0f) * 15.0f + 1.0f);

    return { m, t > 0.001f, bias, bit < 99.9f, b < 15.9f, levels, holdCount };
}

void KRPlinkerToyEffectAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numInputs = getTotalNumInputChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = numInputs; channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numInputs == 0 || channelStates.size() != static_cast<size_t> (numInputs))
        return;

    if (retunePending.exchange (false))
        retuneChannelStates();

    const auto settings = makeBlockSettings();

    // Blocks longer than prepared go through in slices that fit the oversampler's buffers.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = std::min (preparedBlockSize, numSamples - start);

        for (int channel = 0; channel < numInputs; ++channel)
            processChannel (channelStates[static_cast<size_t> (channel)], buffer.getWritePointer (channel, start), length, settings);
    }
}

void KRPlinkerToyEffectAudioProcessor::processChannel (ChannelState& state, float* samples, int numSamples, const BlockSettings& settings)
{
    float* channels[] = { samples };
    juce::dsp::AudioBlock<float> block (channels, 1, static_cast<size_t> (numSamples));
    juce::dsp::ProcessContextReplacing<float> context (block);

    state.inputGain.process (context);

    auto* dry = dryCopy.getWritePointer (0);
    std::copy (samples, samples + numSamples, dry);

    if (settings.toyOn)
    {
        auto upsampled = state.oversampler->processSamplesUp (block);
        auto* up = upsampled.getChannelPointer (0);

        for (size_t i = 0; i < upsampled.getNumSamples(); ++i)
        {
            const auto x = up[i] + settings.bias;
            up[i] = (x > 0.1f || x < -0.1f) ? 0.8f * std::tanh (2.0f * x) : 3.0f * x;
        }

        state.oversampler->processSamplesDown (block);
    }

    if (settings.bitOn)
        holdAndQuantise (state, samples, numSamples, settings);

    state.filter.process (context);
    state.wetGain.process (context);

    const auto m = settings.mix;

    for (int i = 0; i < numSamples; ++i)
        samples[i] = samples[i] * m + dry[i] * (1.0f - m);

    state.outputGain.process (context);

    // A non-finite input sample may spoil this block, but must not live on in the
    // filter, oversampler or hold memory and spoil every block after it.
    float sum = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        sum += samples[i];

    if (! std::isfinite (sum) || ! std::isfinite (state.heldSample))
    {
        state.oversampler->reset();
        state.filter.reset();
        state.heldSample = 0.0f;
        state.holdCounter = 0;
    }
}

void KRPlinkerToyEffectAudioProcessor::holdAndQuantise (ChannelState& state, float* samples, int numSamples, const BlockSettings& settings) const
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (state.holdCounter <= 0)
        {
            state.heldSample = samples[i];
            state.holdCounter = settings.holdCount;
        }
        else
        {
            --state.holdCounter;
        }

        samples[i] = settings.quantise ? std::round (state.heldSample * settings.levels) / settings.levels
                                       : state.heldSample;
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KRPlinkerToyEffectAudioProcessor();
}
