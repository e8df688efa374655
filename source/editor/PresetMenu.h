#pragma once

#include "presets/Preset.h"
#include "presets/UserPresetFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The editor's right-click menu: the factory presets and the user's presets (each in a
// submenu), "Save preset..." and "Show presets folder". The preset matching the current
// values is ticked, and so is its submenu; user preset files that cannot be used show
// why, and cannot be chosen.
class PresetMenu
{
public:
    struct Actions
    {
        std::function<void (const Preset::Values&)> choosePreset;
        std::function<void()> savePreset;
        std::function<void()> showFolder;
    };

    // Reads the user presets now (on the message thread) and opens the menu at the
    // given screen position, without waiting: the choice arrives later, and only while
    // `owner` still exists.
    static void show (juce::Component& owner, juce::Point<int> screenPosition, const Preset::Values& current, Actions actions);

    static constexpr const char* factoryMenuText = "Factory presets";
    static constexpr const char* userMenuText = "Your presets";
    static constexpr const char* saveItemText = "Save preset...";
    static constexpr const char* showFolderItemText = "Show presets folder";
};
