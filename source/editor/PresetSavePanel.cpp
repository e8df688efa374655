/*
 * One component serves two modes. openForSaving stores the save and exists callbacks and shows the
 * name field; showProblem clears them and shows only a message and an OK button. confirm tells the
 * modes apart by whether saveFunction is set. nameToReplace holds the state of a pending
 * "Replace?" question, and typing clears it. close only hides the panel, so the same instance is
 * reused.
 */
#include "PresetSavePanel.h"

PresetSavePanel::PresetSavePanel()
{
    setComponentID ("preset_save_panel");

    title.setText ("Save preset", juce::dontSendNotification);
    title.setFont (juce::FontOptions (17.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (title);

    nameEditor.setComponentID (nameEditorID);
    nameEditor.setTextToShowWhenEmpty ("Preset name", juce::Colours::grey);
    // Return and Escape act like the confirm and cancel buttons.
    nameEditor.onReturnKey = [this] { confirm(); };
    nameEditor.onEscapeKey = [this] { close(); };
    // Typing again after a question or problem withdraws it.
    nameEditor.onTextChange = [this] {
        // With this cleared, the next confirm checks the typed name for existence again.
        nameToReplace.clear();
        confirmButton.setButtonText ("Save");
        showMessage ({});
    };
    addAndMakeVisible (nameEditor);

    message.setComponentID (messageID);
    message.setColour (juce::Label::textColourId, juce::Colour (0xffffd27f));
    message.setJustificationType (juce::Justification::topLeft);
    message.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (message);

    confirmButton.setComponentID (confirmButtonID);
    confirmButton.onClick = [this] { confirm(); };
    addAndMakeVisible (confirmButton);

    cancelButton.setComponentID (cancelButtonID);
    cancelButton.setButtonText ("Cancel");
    cancelButton.onClick = [this] { close(); };
    addAndMakeVisible (cancelButton);

    setSize (360, 170);
}

void PresetSavePanel::openForSaving (SaveFunction save, ExistsFunction exists)
{
    saveFunction = std::move (save);
    existsFunction = std::move (exists);

    title.setText ("Save preset", juce::dontSendNotification);
    nameEditor.setVisible (true);
    nameEditor.clear();
    nameToReplace.clear();
    showMessage ({});
    confirmButton.setButtonText ("Save");
    cancelButton.setVisible (true);

    setVisible (true);
    toFront (true);
    // Focus goes straight to the field so the user can type and press Return without clicking.
    nameEditor.grabKeyboardFocus();
}

void PresetSavePanel::showProblem (const juce::String& problem)
{
    // With no save function set, confirm only closes the panel, so the confirm button works as
    // "OK".
    saveFunction = nullptr;
    existsFunction = nullptr;

    title.setText ("Presets", juce::dontSendNotification);
    nameEditor.setVisible (false);
    showMessage (problem);
    confirmButton.setButtonText ("OK");
    cancelButton.setVisible (false);

    setVisible (true);
    toFront (true);
}

void PresetSavePanel::close()
{
    setVisible (false);
    saveFunction = nullptr;
    existsFunction = nullptr;
}

void PresetSavePanel::confirm()
{
    // No save function means problem mode, or a panel already closed.
    if (saveFunction == nullptr)
    {
        close();
        return;
    }

    const auto name = nameEditor.getText();

    // Replacing takes two confirms. Say "Warm" exists: the first confirm stores it and asks, with
    // the button reading "Replace". A second confirm with the text unchanged equals nameToReplace,
    // skips the check and saves. Without an exists function there is no question.
    if (name != nameToReplace && existsFunction != nullptr && existsFunction (name))
    {
        nameToReplace = name;
        showMessage ("\"" + name + "\" exists. Replace it?");
        confirmButton.setButtonText ("Replace");
        return;
    }

    const auto problem = saveFunction (name);

    // On failure the typed name stays in the field, so the user can correct it.
    if (problem.isEmpty())
        close();
    else
        showMessage (problem);
}

void PresetSavePanel::showMessage (const juce::String& text)
{
    message.setText (text, juce::dontSendNotification);
}

void PresetSavePanel::paint (juce::Graphics& g)
{
    // Inset by half a pixel so the 1 px outline sits on pixel centres and is not clipped at the
    // edge.
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xf0202124));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawRoundedRectangle (bounds, 6.0f, 1.0f);
}

void PresetSavePanel::resized()
{
    // At 360 x 170 the inner area is 332 x 150. The title, name field and their gaps take 26 + 4 +
    // 26 + 4, the buttons take 26 at the bottom, and the message gets the 64 px between them. In
    // problem mode the hidden name field's strip stays empty.
    auto area = getLocalBounds().reduced (14, 10);
    title.setBounds (area.removeFromTop (26));
    area.removeFromTop (4);
    nameEditor.setBounds (area.removeFromTop (26));
    area.removeFromTop (4);

    auto buttons = area.removeFromBottom (26);
    // Buttons are laid out from the right edge: Cancel is 90 px wide, then an 8 px gap, then the
    // 90 px confirm button.
    cancelButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    confirmButton.setBounds (buttons.removeFromRight (90));

    message.setBounds (area);
}
