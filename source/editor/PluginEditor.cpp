/*
 * The editor window: three horizontal sliders and three knobs, each bound to a parameter through
 * an attachment, each with a value label that stays hidden until its hover area, control or a
 * click reveals it. The constructor runs initializeControls, which sets up every control from one
 * table plus the parameter's own name, range and default, then sets the size, which places
 * everything through resized at fixed pixel positions. The editor listens to every slider, and
 * each change refreshes the label texts through updateLabelText, which picks a format by control.
 * The destructor releases attachments, then listeners, then looks, so nothing points at a part
 * being destroyed.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "LabelFont.h"
#include "ParameterIDs.h"
#include "ParameterTable.h"
#include "ValueLabelText.h"

KRPlinkerToyEffectAudioProcessorEditor::KRPlinkerToyEffectAudioProcessorEditor (KRPlinkerToyEffectAudioProcessor& processorToEdit,
                                                                                juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (processorToEdit),
      parameterState (state),
      audioProcessor (processorToEdit),
      labelFont (LabelFont::makeDefault())
{
    // Controls come first because setSize calls resized, which places components that must already
    // be added.
    initializeControls();
    setSize (800, 500);
}

KRPlinkerToyEffectAudioProcessorEditor::~KRPlinkerToyEffectAudioProcessorEditor()
{
    // Attachments go first so no parameter callback can reach a slider being torn down.
    toyAttachment.reset();
    bitAttachment.reset();
    filterAttachment.reset();
    inputAttachment.reset();
    mixAttachment.reset();
    outputAttachment.reset();

    // Removed after the attachments, so no parameter change can still reach sliderValueChanged
    // through a slider that is being detached.
    for (auto& control : labelledControls())
        control.slider.removeListener (this);

    // The looks are members declared after the sliders, so they are destroyed first.
    for (auto& control : labelledControls())
        control.slider.setLookAndFeel (nullptr);
}

void KRPlinkerToyEffectAudioProcessorEditor::initializeControls()
{
    // The constructor gave labelFont the plain font; it is replaced here before any label calls
    // setFont below.
    labelFont = LabelFont::makeEmbedded();

    struct ControlSetup
    {
        HoverableSlider& slider;
        std::unique_ptr<SliderAttachment>& attachment;
        HoverableLabel& label;
        LabelHoverArea& hoverArea;
        juce::LookAndFeel& look;
        juce::Slider::SliderStyle style;
        const char* parameterID;
        const char* suffix;
    };

    constexpr auto horizontal = juce::Slider::LinearHorizontal;
    constexpr auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;

    // Each row ties a control to its attachment, label, hover area, look, style, parameter ID and
    // suffix; the rows name the same six controls, in the same order, as labelledControls.
    const ControlSetup setups[] = {
        { toySlider, toyAttachment, toyLabel, toyHoverArea, horizontalSliderLookAndFeel, horizontal, toyID, " %" },
        { bitSlider, bitAttachment, bitLabel, bitHoverArea, horizontalSliderLookAndFeel, horizontal, bitcrushID, " %" },
        { filterSlider, filterAttachment, filterLabel, filterHoverArea, horizontalSliderLookAndFeel, horizontal, filterID, " Hz" },
        { inputKnob, inputAttachment, inputLabel, inputHoverArea, smallKnobLookAndFeel, rotary, inputID, " dB" },
        { mixKnob, mixAttachment, mixLabel, mixHoverArea, smallKnobLookAndFeel, rotary, mixID, " %" },
        { outputKnob, outputAttachment, outputLabel, outputHoverArea, smallKnobLookAndFeel, rotary, outputID, " dB" },
    };

    for (const auto& setup : setups)
    {
        const auto& parameter = ParameterTable::withID (setup.parameterID);

        auto& slider = setup.slider;
        slider.setLookAndFeel (&setup.look);
        slider.setSliderStyle (setup.style);
        // Range and value hold only until the attachment takes the parameter's own.
        slider.setRange (parameter.minimum, parameter.maximum, 0.0);
        // No notification: nothing listens yet, and a queued one would reach the
        // attachment later and write this stale value over the parameter.
        slider.setValue (parameter.defaultValue, juce::dontSendNotification);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setTextValueSuffix (setup.suffix);
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);
        addAndMakeVisible (slider);

        // Made only after range and default are set, so the attachment replaces them with the
        // parameter's live range and value.
        setup.attachment = std::make_unique<SliderAttachment> (parameterState, setup.parameterID, slider);

        auto& label = setup.label;
        label.setText (parameter.name, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        // Opens for typing on a single or a double click, and focus loss does not throw the typed
        // text away, so textWasEdited still receives it.
        label.setEditable (true, true, false);
        label.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setFont (labelFont);
        // Added hidden: the label only shows when reveal is called from hovering or clicking.
        addChildComponent (label);

        // The hover area gets an ID built from the parameter ID, so each control's area has its
        // own distinct ID.
        setup.hoverArea.setComponentID (labelPlaceID (setup.parameterID));
        addAndMakeVisible (setup.hoverArea);
    }

    // Added only once all six controls exist, since each callback walks every control in
    // updateLabelText.
    for (auto& control : labelledControls())
        control.slider.addListener (this);

    // The labels are still hidden here, so text is written only for a control that is under the
    // pointer or pressed; the others get theirs when revealed.
    updateLabelText();
}

void KRPlinkerToyEffectAudioProcessorEditor::resized()
{
    struct Placement
    {
        juce::Slider& control;
        juce::Label& label;
        juce::Component& hoverArea;
        juce::Rectangle<int> controlBounds, labelBounds;
    };

    // Fixed positions for the 800 by 500 window; each label sits 23 pixels above its control, and
    // a 96-wide label is centred on a 193-wide slider: 90 + (193 - 96) / 2 = 138.
    const Placement placements[] = {
        { toySlider, toyLabel, toyHoverArea, { 90, 401, 193, 19 }, { 138, 378, 96, 20 } },
        { bitSlider, bitLabel, bitHoverArea, { 304, 401, 193, 19 }, { 352, 378, 96, 20 } },
        { filterSlider, filterLabel, filterHoverArea, { 517, 401, 193, 19 }, { 565, 378, 96, 20 } },
        { inputKnob, inputLabel, inputHoverArea, { 24, 420, 46, 46 }, { 24, 397, 46, 20 } },
        { mixKnob, mixLabel, mixHoverArea, { 727, 23, 46, 46 }, { 727, 0, 46, 20 } },
        { outputKnob, outputLabel, outputHoverArea, { 730, 420, 46, 46 }, { 730, 397, 46, 20 } },
    };

    for (const auto& placement : placements)
    {
        placement.control.setBounds (placement.controlBounds);
        placement.label.setBounds (placement.labelBounds);
        // The hover area takes the label's bounds, so pointing at the place of a hidden label can
        // reveal it there.
        placement.hoverArea.setBounds (placement.label.getBounds());
    }
}

void KRPlinkerToyEffectAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The cache decodes the picture once and shares it between editors; keeping no
    // copy here lets it go when no editor has painted for a while.
    const auto background = juce::ImageCache::getFromMemory (BinaryData::background_png, BinaryData::background_pngSize);
    // fillDestination stretches the picture to the whole window without keeping its proportions.
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}

void KRPlinkerToyEffectAudioProcessorEditor::sliderValueChanged (juce::Slider*)
{
    // Any change counts: dragging, typed entry, or host automation arriving through the
    // attachment.
    updateLabelText();
}

void KRPlinkerToyEffectAudioProcessorEditor::updateLabelText()
{
    // Hidden labels of untouched controls are skipped, so automation costs no formatting.
    for (auto& control : labelledControls())
        if (control.label.isVisible() || control.slider.isMouseOver (false) || control.slider.isMouseButtonDown (false))
            control.label.setText (labelTextFor (control.slider), juce::dontSendNotification);
}

juce::String KRPlinkerToyEffectAudioProcessorEditor::labelPlaceID (const juce::String& parameterID)
{
    // A parameter ID "x" gives "x_label_place".
    return parameterID + "_label_place";
}

juce::String KRPlinkerToyEffectAudioProcessorEditor::labelTextFor (const juce::Slider& slider) const
{
    const auto value = slider.getValue();

    // Controls are told apart by address: the filter shows a frequency, the input and output knobs
    // show decibels, and the toy, bit and mix controls fall through to percent.
    if (&slider == &filterSlider)
        return ValueLabelText::frequency (value);

    if (&slider == &inputKnob || &slider == &outputKnob)
        return ValueLabelText::decibels (value);

    return ValueLabelText::percent (value);
}

std::array<KRPlinkerToyEffectAudioProcessorEditor::LabelledControl, 6> KRPlinkerToyEffectAudioProcessorEditor::labelledControls()
{
    // Built fresh on each call from references, so the constructor, destructor and updateLabelText
    // all walk the same six pairs in the same order.
    return { { { toySlider, toyLabel },
               { bitSlider, bitLabel },
               { filterSlider, filterLabel },
               { inputKnob, inputLabel },
               { mixKnob, mixLabel },
               { outputKnob, outputLabel } } };
}
