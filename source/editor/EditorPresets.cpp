// The editor's presets menu and save dialog.
#include "PluginEditor.h"

#include "PresetMenu.h"
#include "presets/PresetParameters.h"
#include "presets/UserPresetFolder.h"

using Editor = KRPlinkerToyEffectAudioProcessorEditor;

void Editor::mouseDown (const juce::MouseEvent& event)
{
    // Only clicks on the window itself: controls and labels keep their own handling.
    if (event.mods.isPopupMenu() && event.eventComponent == this)
        showPresetMenu (event.getScreenPosition());
}

void Editor::showPresetMenu (juce::Point<int> screenPosition)
{
    // The safe pointer turns null if the editor is deleted while the menu is still open, so every
    // action checks it before touching the editor or its parameters.
    juce::Component::SafePointer<Editor> editor (this);

    PresetMenu::Actions actions;
    actions.choosePreset = [editor] (const Preset::Values& values) {
        if (editor != nullptr)
            PresetParameters::apply (editor->parameterState, values);
    };
    actions.savePreset = [editor] {
        if (editor != nullptr)
            editor->openSavePanel();
    };
    actions.showFolder = [editor] {
        if (editor != nullptr)
            editor->showPresetsFolder();
    };

    // The menu gets the values as they are when it opens, and takes ownership of the three
    // actions.
    PresetMenu::show (*this, screenPosition, PresetParameters::current (parameterState), std::move (actions));
}

void Editor::openSavePanel()
{
    // The values are taken when the dialog opens: what the user heard when choosing Save.
    const auto values = PresetParameters::current (parameterState);

    // The first callback saves under the typed name with the values captured above; the second
    // reports an existing file only for a name with no problem, so an invalid name is never
    // treated as a clash.
    savePanel().openForSaving ([values] (const juce::String& name) { return UserPresetFolder::save (name, values); },
                               [] (const juce::String& name) {
                                   return UserPresetFolder::nameProblem (name).isEmpty() && UserPresetFolder::fileFor (name).exists();
                               });
}

void Editor::showPresetsFolder()
{
    const auto folder = UserPresetFolder::location();

    // Creating a folder that already exists still succeeds, so failure here means the folder
    // really cannot be made; both problems are shown in the save panel.
    if (const auto created = folder.createDirectory(); created.failed())
        savePanel().showProblem ("Cannot create the presets folder " + folder.getFullPathName() + ": " + created.getErrorMessage());
    else if (! folder.startAsProcess())
        savePanel().showProblem ("No program to show folders was found. The presets are in " + folder.getFullPathName());
}

PresetSavePanel& Editor::savePanel()
{
    // Made on first use and added without being made visible; it is centred on the editor's bounds
    // at that moment, so a later resize does not move it.
    if (presetSavePanel == nullptr)
    {
        presetSavePanel = std::make_unique<PresetSavePanel>();
        presetSavePanel->setCentrePosition (getLocalBounds().getCentre());
        addChildComponent (*presetSavePanel);
    }

    return *presetSavePanel;
}
