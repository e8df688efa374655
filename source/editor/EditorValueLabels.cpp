// The editor's value labels: when they show, what they show, and typed entry.
#include "PluginEditor.h"

#include "ValueLabelText.h"

#include <cmath>

using Editor = KRPlinkerToyEffectAudioProcessorEditor;

//==============================================================================
Editor::HoverableSlider::HoverableSlider (Editor* editor, HoverableLabel* label)
    : owner (editor), valueLabel (label)
{
}

Editor::HoverableSlider::~HoverableSlider() = default;

// Enter and exit are not passed on: the slider's own handling only serves its
// hover pop-up, which is not used.
void Editor::HoverableSlider::mouseEnter (const juce::MouseEvent&)
{
    if (! valueLabel->isVisible())
        valueLabel->reveal();
}

void Editor::HoverableSlider::mouseExit (const juce::MouseEvent&)
{
    // A drag that leaves the control keeps its label until the button is released.
    if (! isMouseButtonDown (false) && valueLabel->isVisible())
        valueLabel->setVisible (false);
}

void Editor::HoverableSlider::mouseDown (const juce::MouseEvent& event)
{
    juce::Slider::mouseDown (event);

    if (! valueLabel->isVisible())
        valueLabel->reveal();
}

void Editor::HoverableSlider::mouseUp (const juce::MouseEvent& event)
{
    juce::Slider::mouseUp (event);

    if (! isMouseOver (false) && valueLabel->isVisible())
        valueLabel->setVisible (false);
}

//==============================================================================
Editor::HoverableLabel::HoverableLabel (Editor* editorWindow, juce::Slider* control)
    : juce::Label ({}, {}), owner (editorWindow), slider (control)
{
}

Editor::HoverableLabel::~HoverableLabel() = default;

void Editor::HoverableLabel::reveal()
{
    owner->updateLabelText();
    setVisible (true);
    toFront (false);
}

void Editor::HoverableLabel::mouseExit (const juce::MouseEvent&)
{
    // Moving onto the open text editor counts as leaving the label; keep it then.
    if (! isBeingEdited() && isVisible())
        setVisible (false);
}

void Editor::HoverableLabel::textWasEdited()
{
    if (slider == nullptr)
        return;

    const auto value = ValueLabelText::parseTyped (getText());

    // "nan" reads as a number, but clamping leaves it as it is: keep it away from the
    // control and its parameter, and put the current value back into the label.
    if (std::isnan (value))
    {
        setText (owner->labelTextFor (*slider), juce::dontSendNotification);
        return;
    }

    slider->setValue (value, juce::sendNotificationSync);
}

void Editor::HoverableLabel::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    juce::Label::editorAboutToBeHidden (textEditor);

    // The closing text editor still covers the label and the test ignores children,
    // so an edit that ends with the pointer on the text hides the label too.
    if (! isMouseOver (false) && isVisible())
        setVisible (false);
}

//==============================================================================
Editor::LabelHoverArea::LabelHoverArea (Editor* editor, HoverableLabel* labelToReveal)
    : owner (editor), label (labelToReveal)
{
}

Editor::LabelHoverArea::~LabelHoverArea() = default;

void Editor::LabelHoverArea::mouseEnter (const juce::MouseEvent&)
{
    if (label->isVisible())
        return;

    label->reveal();
    // The label was hidden during reveal's refresh; now that it shows, write its
    // current value instead of whatever it last held.
    owner->updateLabelText();
}

void Editor::LabelHoverArea::mouseExit (const juce::MouseEvent&)
{
    // Revealing puts the label under the pointer, so it stays until the pointer leaves it.
    if (! label->isBeingEdited() && ! label->isMouseOver (false) && label->isVisible())
        label->setVisible (false);
}
