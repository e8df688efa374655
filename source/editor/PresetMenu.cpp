/*
 * Builds the presets popup from the factory list and a fresh read of the user folder, then shows
 * it without blocking. Each item gets an ID from a range that says which list it came from; the
 * callback maps the chosen ID back to a preset or action and calls the matching function in
 * `actions`. The user list read here travels into the callback, so an index chosen later points
 * into the same list the menu was built from.
 */
#include "PresetMenu.h"

#include "presets/FactoryPresets.h"

namespace
{
// Factory preset i gets ID 1 + i and user preset i gets 10000 + i, so the callback can tell the
// lists apart and recover the index by subtraction. For example, the third user preset is 10002.
constexpr int firstFactoryID = 1;
constexpr int firstUserID = 10000;
constexpr int saveID = 20000;
constexpr int showFolderID = 20001;
} // namespace

void PresetMenu::show (juce::Component& owner, juce::Point<int> screenPosition, const Preset::Values& current, Actions actions)
{
    // The presets sit in submenus, so that the menu fits on small screens.
    juce::PopupMenu factoryMenu, userMenu;
    const auto& factory = FactoryPresets::all();
    bool factoryTicked = false, userTicked = false;

    for (size_t i = 0; i < factory.size(); ++i)
    {
        const auto ticked = PresetValues::match (factory[i].values, current);
        factoryMenu.addItem (firstFactoryID + static_cast<int> (i), factory[i].name, true, ticked);
        factoryTicked = factoryTicked || ticked;
    }

    auto user = UserPresetFolder::list();

    // A disabled placeholder keeps the submenu from being empty. Its ID of -1 falls in no range
    // the callback acts on.
    if (user.empty())
        userMenu.addItem (-1, "(none saved yet)", false);

    for (size_t i = 0; i < user.size(); ++i)
    {
        const auto& entry = user[i];
        // A file with a problem is shown disabled with its reason. Its values are never compared,
        // so it is never ticked.
        const auto usable = entry.problem.isEmpty();
        const auto ticked = usable && PresetValues::match (entry.preset.values, current);
        const auto text = usable ? entry.preset.name : entry.preset.name + " (unusable: " + entry.problem + ")";
        userMenu.addItem (firstUserID + static_cast<int> (i), text, usable, ticked);
        userTicked = userTicked || ticked;
    }

    juce::PopupMenu menu;
    // A submenu is ticked when any of its items is.
    menu.addSubMenu (factoryMenuText, factoryMenu, true, juce::Image(), factoryTicked);
    menu.addSubMenu (userMenuText, userMenu, true, juce::Image(), userTicked);
    menu.addSeparator();
    menu.addItem (saveID, saveItemText);
    menu.addItem (showFolderID, showFolderItemText);

    // A 1 x 1 target area puts the menu's corner at the pointer. The deletion check ties the menu
    // to `owner`'s lifetime.
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                             .withDeletionCheck (owner);

    // A dismissed menu reports 0, which matches no branch, so nothing happens.
    menu.showMenuAsync (options, [user = std::move (user), actions = std::move (actions)] (int chosen) {
        const auto& factoryPresets = FactoryPresets::all();

        if (chosen >= firstFactoryID && chosen < firstFactoryID + static_cast<int> (factoryPresets.size()))
            actions.choosePreset (factoryPresets[static_cast<size_t> (chosen - firstFactoryID)].values);
        else if (chosen >= firstUserID && chosen < firstUserID + static_cast<int> (user.size()))
            actions.choosePreset (user[static_cast<size_t> (chosen - firstUserID)].preset.values);
        else if (chosen == saveID)
            actions.savePreset();
        else if (chosen == showFolderID)
            actions.showFolder();
    });
}
