#include "PluginProcessor.h"

#include "ParameterIDs.h"
#include "ParameterTable.h"
#include "dsp/BlockSettings.h"
#include "dsp/SignalChain.h"
#include "editor/PluginEditor.h"
#include "state/UntrustedText.h"
#include "state/XmlNestingDepth.h"

#include <cmath>

namespace
{
// In the order the processor registers as their listener.
const auto allParameterIDs = ParameterTable::allIDs();

// Deepest element nesting a saved state may have. Our own blocks nest two deep; the
// limit only keeps the recursive XML reader, and the value tree built from what it
// reads, away from hostile input.
constexpr int maxStateNesting = 64;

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

KRPlinkerToyEffectAudioProcessor::KRPlinkerToyEffectAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout()),
      toyValue (ParameterTable::withID (toyID).defaultValue),
      bitcrushValue (ParameterTable::withID (bitcrushID).defaultValue),
      filterValue (ParameterTable::withID (filterID).defaultValue),
      inputValue (ParameterTable::withID (inputID).defaultValue),
      mixValue (ParameterTable::withID (mixID).defaultValue),
      outputValue (ParameterTable::withID (outputID).defaultValue)
{
    for (auto* id : allParameterIDs)
        parameterState.addParameterListener (id, this);

    // Added after the tree's own listener, so it hears of a replaced state second.
    parameterState.state.addListener (this);
}

KRPlinkerToyEffectAudioProcessor::~KRPlinkerToyEffectAudioProcessor()
{
    parameterState.state.removeListener (this);

    for (auto* id : allParameterIDs)
        parameterState.removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout KRPlinkerToyEffectAudioProcessor::createParameterLayout()
{
    return ParameterTable::createLayout();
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
        { toyID, &toyValue },
        { bitcrushID, &bitcrushValue },
        { filterID, &filterValue },
        { inputID, &inputValue },
        { mixID, &mixValue },
        { outputID, &outputValue },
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

// A restored value text the parameter cannot take as written ("250", "abc", "1e2", a
// value between steps) would stay in the tree beside the value the parameter runs with,
// and be saved until the parameter next changes. The tree's own listener has set every
// parameter from its child by now; this runs on the restoring thread, under the tree's lock.
void KRPlinkerToyEffectAudioProcessor::valueTreeRedirected (juce::ValueTree& state)
{
    for (auto* id : allParameterIDs)
    {
        // When several children name the parameter, the last one sets it.
        juce::ValueTree child;
        for (const auto& each : state)
            if (each["id"].toString() == id)
                child = each;

        // Writing the text the value already has changes nothing, so a canonical block
        // saves the same bytes. A value that is not a number is left to getStateInformation.
        const auto value = parameterState.getRawParameterValue (id)->load();

        if (child.isValid() && std::isfinite (value))
            child.setProperty ("value", static_cast<double> (value), nullptr);
    }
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
    const auto read = [this] (const char* id, std::atomic<float>& cached) {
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
        state.filter.setResonance (plinker::filterResonance);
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
    dryCopy.setSize (2, preparedBlockSize);

    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (preparedBlockSize), 1 };

    for (auto& state : channelStates)
    {
        state.oversampler->prepare();
        state.filter.prepare (sampleRate);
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

    const auto settings = plinker::makeBlockSettings (toyValue, bitcrushValue, mixValue);

    // Blocks longer than prepared go through in slices that fit the dry copy.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = std::min (preparedBlockSize, numSamples - start);

        // Two channels at a time: the layouts are mono and stereo.
        for (int first = 0; first < numInputs; first += 2)
        {
            const auto count = std::min (2, numInputs - first);
            ChannelState* states[2] {};
            float* samples[2] {};
            float* dry[2] {};

            for (int c = 0; c < count; ++c)
            {
                states[c] = &channelStates[static_cast<size_t> (first + c)];
                samples[c] = buffer.getWritePointer (first + c, start);
                dry[c] = dryCopy.getWritePointer (c);
            }

            plinker::processChannels (states, samples, dry, count, length, settings);
        }
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KRPlinkerToyEffectAudioProcessor();
}
