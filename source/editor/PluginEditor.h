#pragma once

#include "HorizontalSliderLookAndFeel.h"
#include "PluginProcessor.h"
#include "PresetSavePanel.h"
#include "SmallKnobLookAndFeel.h"

// The plug-in's fixed 800 x 500 window: the painted background, three horizontal
// sliders (Toy, Bit, Filter) and three knobs (Input, Mix, Output), each bound to its
// parameter, with a value label that shows while the pointer is near the control.
// A right click elsewhere on the window opens the presets menu.
class KRPlinkerToyEffectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                               public juce::Slider::Listener
{
public:
    KRPlinkerToyEffectAudioProcessorEditor (KRPlinkerToyEffectAudioProcessor& processorToEdit,
                                            juce::AudioProcessorValueTreeState& state);
    ~KRPlinkerToyEffectAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void mouseDown (const juce::MouseEvent& event) override;

    // Rewrites every label that is shown or whose control is hovered or pressed.
    void updateLabelText();

    // Component ID of the invisible area over a control's value label, which reveals
    // the label on hover: how tools find a label's place without knowing the layout.
    static juce::String labelPlaceID (const juce::String& parameterID);

private:
    class HoverableLabel;

    // A slider that shows its value label while hovered or pressed.
    class HoverableSlider : public juce::Slider
    {
    public:
        HoverableSlider (KRPlinkerToyEffectAudioProcessorEditor* editor, HoverableLabel* label);
        ~HoverableSlider() override;

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;

    private:
        KRPlinkerToyEffectAudioProcessorEditor* owner;
        HoverableLabel* valueLabel;
    };

    // A control's value label; typing into it sets the control.
    class HoverableLabel : public juce::Label
    {
    public:
        HoverableLabel (KRPlinkerToyEffectAudioProcessorEditor* editorWindow, juce::Slider* control);
        ~HoverableLabel() override;

        // Refreshes the labels, then shows this one in front of its siblings.
        void reveal();

        void mouseExit (const juce::MouseEvent& event) override;
        void textWasEdited() override;
        void editorAboutToBeHidden (juce::TextEditor* textEditor) override;

    private:
        KRPlinkerToyEffectAudioProcessorEditor* owner;
        juce::Slider* slider;
    };

    // An invisible area over a hidden label's place that reveals the label on hover.
    class LabelHoverArea : public juce::Component
    {
    public:
        LabelHoverArea (KRPlinkerToyEffectAudioProcessorEditor* editor, HoverableLabel* label);
        ~LabelHoverArea() override;

        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;

    private:
        KRPlinkerToyEffectAudioProcessorEditor* owner;
        HoverableLabel* label;
    };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void initializeControls();
    juce::String labelTextFor (const juce::Slider& slider) const;

    struct LabelledControl
    {
        HoverableSlider& slider;
        HoverableLabel& label;
    };

    // The six controls in their fixed order: Toy, Bit, Filter, Input, Mix, Output.
    std::array<LabelledControl, 6> labelledControls();

    // Declaration order matters: sliders outlive their attachments, labels and looks
    // are detached in the destructor before the looks go.
    HoverableSlider toySlider { this, &toyLabel }, bitSlider { this, &bitLabel }, filterSlider { this, &filterLabel },
        inputKnob { this, &inputLabel }, mixKnob { this, &mixLabel }, outputKnob { this, &outputLabel };

    std::unique_ptr<SliderAttachment> toyAttachment, bitAttachment, filterAttachment,
        inputAttachment, mixAttachment, outputAttachment;

    HoverableLabel toyLabel { this, &toySlider }, bitLabel { this, &bitSlider }, filterLabel { this, &filterSlider },
        inputLabel { this, &inputKnob }, mixLabel { this, &mixKnob }, outputLabel { this, &outputKnob };

    LabelHoverArea toyHoverArea { this, &toyLabel }, bitHoverArea { this, &bitLabel }, filterHoverArea { this, &filterLabel },
        inputHoverArea { this, &inputLabel }, mixHoverArea { this, &mixLabel }, outputHoverArea { this, &outputLabel };

    HorizontalSliderLookAndFeel horizontalSliderLookAndFeel;
    SmallKnobLookAndFeel smallKnobLookAndFeel;

    juce::AudioProcessorValueTreeState& parameterState;
    KRPlinkerToyEffectAudioProcessor& audioProcessor;

    juce::Font labelFont;

    // Presets: the menu, and the save dialog, made the first time it is needed so that
    // the window at rest holds only its controls.
    void showPresetMenu (juce::Point<int> screenPosition);
    void openSavePanel();
    void showPresetsFolder();
    PresetSavePanel& savePanel();

    std::unique_ptr<PresetSavePanel> presetSavePanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KRPlinkerToyEffectAudioProcessorEditor)
};
