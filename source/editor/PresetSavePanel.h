#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's own small dialog for naming a preset, drawn inside the editor window: no
// separate window and no modal loop, which some hosts do not allow a plug-in. It also
// shows a problem on its own, with only a button to close it.
class PresetSavePanel : public juce::Component
{
public:
    // Gets the name typed; returns empty when the preset was saved (the panel closes),
    // else the problem to show (the panel stays open, the typed name kept).
    using SaveFunction = std::function<juce::String (const juce::String& name)>;
    // Whether a preset of this name exists already: saving it then asks first.
    using ExistsFunction = std::function<bool (const juce::String& name)>;

    PresetSavePanel();

    void openForSaving (SaveFunction save, ExistsFunction exists);
    void showProblem (const juce::String& problem);
    void close();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Component IDs, for tests to find the parts.
    static constexpr const char* nameEditorID = "preset_name";
    static constexpr const char* messageID = "preset_message";
    static constexpr const char* confirmButtonID = "preset_confirm";
    static constexpr const char* cancelButtonID = "preset_cancel";

private:
    void confirm();
    void showMessage (const juce::String& text);

    juce::Label title;
    juce::TextEditor nameEditor;
    juce::Label message;
    juce::TextButton confirmButton, cancelButton;

    SaveFunction saveFunction;
    ExistsFunction existsFunction;
    // The name the user was asked about replacing, while that question shows.
    juce::String nameToReplace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePanel)
};
