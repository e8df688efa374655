// The presets menu and save dialog in a real top-level X window, driven by pointer and
// keyboard events that the X server delivers.
#include "EditorLayout.h"
#include "MessagePump.h"
#include "ProcessorFixture.h"
#include "XErrors.h"
#include "XTestInput.h"
#include "editor/PluginEditor.h"
#include "editor/PresetMenu.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetParameters.h"
#include "presets/UserPresetFile.h"
#include "presets/UserPresetFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using Editor = KRPlinkerToyEffectAudioProcessorEditor;

// Editor-local point where SetUp parks the pointer and where openMenu right-clicks; it is turned
// into screen coordinates with localPointToGlobal each time, so it follows the window wherever it
// is placed.
const juce::Point<int> emptySpot { 400, 300 };

// One menu entry as read through its accessibility handler; enabled is true only when the role is
// menuItem, so an entry that reports any other role counts as not choosable, and screenBounds is
// in screen coordinates so clickAt can aim at its centre.
struct MenuItem
{
    juce::String text;
    bool ticked, enabled;
    juce::Rectangle<int> screenBounds;
};

// Records only gesture begin and end, with the parameter index, in the order they arrive; value
// and processor changes are ignored, so events can be compared exactly against a list of begin/end
// pairs.
struct GestureRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    juce::StringArray events;
};

struct PresetMenuFixture : ::testing::Test
{
    // createTempFile gives a fresh name without creating anything; SetUp makes it a directory and
    // points XDG_DATA_HOME at it, so presets the tests save land inside it and TearDown can delete
    // them all.
    juce::File dataHome = juce::File::createTempFile ("plinker-menu-data");
    XTestInput input;
    // Declared before editor, so the editor is destroyed first even if TearDown never runs, and
    // never outlives the processor it refers to.
    KRPlinkerToyEffectAudioProcessor processor;
    GestureRecorder host;
    std::unique_ptr<Editor> editor;

    void SetUp() override
    {
        // A fatal failure here returns from SetUp, and the test body is then skipped.
        ASSERT_TRUE (input.isAvailable()) << "needs an X server with the XTest extension";
        tolerateXProtocolErrors();
        dataHome.createDirectory();
        setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);
        processor.addListener (&host);

        editor = std::make_unique<Editor> (processor, processor.parameterState);
        editor->setTopLeftPosition (60, 60);
        // Flag 0 asks for no native title bar or border; the editor becomes a top-level window of
        // its own.
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The window may not be mapped yet, so the pointer is moved onto it again on each try,
        // with 20 ms of dispatching in between, until JUCE reports the mouse over the editor or 5
        // seconds pass.
        ASSERT_TRUE (MessagePump::runUntil ([this] {
            input.moveTo (editor->localPointToGlobal (emptySpot));
            MessagePump::runFor (20);
            return editor->isMouseOver (true);
        },
                                            5000));
    }

    void TearDown() override
    {
        // Menus are closed and their windows given time to go before the editor they belong to is
        // destroyed.
        juce::PopupMenu::dismissAllActiveMenus();
        MessagePump::runFor (50);
        editor.reset();
        // The listener is removed only after the editor is gone.
        processor.removeListener (&host);
        MessagePump::runFor (20);
        unsetenv ("XDG_DATA_HOME");
        dataHome.deleteRecursively();
    }

    // The pauses let the X server deliver the motion before the press and the press before the
    // release; button 1 is the left button, 3 the right.
    void clickAt (juce::Point<int> screenPoint, unsigned int button = 1)
    {
        input.moveTo (screenPoint);
        MessagePump::runFor (60);
        input.pressButton (button);
        MessagePump::runFor (30);
        input.releaseButton (button);
        MessagePump::runFor (60);
    }

    // The open menu windows: the menu and any submenu.
    juce::Array<juce::Component*> menuWindows()
    {
        // Every showing desktop component other than the editor counts, so any other top-level
        // window open at that moment would be taken for a menu.
        juce::Array<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != editor.get() && window->isShowing())
                windows.add (window);

        return windows;
    }

    bool menuIsOpen() { return ! menuWindows().isEmpty(); }

    // Flattens the children of all menu windows into one list, main menu first, then the submenu;
    // children without an accessibility handler are skipped.
    std::vector<MenuItem> menuItems()
    {
        std::vector<MenuItem> items;

        for (auto* window : menuWindows())
            for (auto* child : window->getChildren())
                if (auto* handler = child->getAccessibilityHandler())
                    items.push_back ({ handler->getTitle(), handler->getCurrentState().isChecked(),
                                       handler->getRole() == juce::AccessibilityRole::menuItem, child->getScreenBounds() });

        return items;
    }

    // Returns the first entry whose title matches exactly; the pointer points into items and is
    // valid only while that vector lives unchanged.
    static const MenuItem* find (const std::vector<MenuItem>& items, const juce::String& text)
    {
        for (const auto& item : items)
            if (item.text == text)
                return &item;

        return nullptr;
    }

    std::vector<MenuItem> openMenu()
    {
        // Button 3 is the right button, which opens the presets menu.
        clickAt (editor->localPointToGlobal (emptySpot), 3);
        // The menu counts as open once the Save entry appears; the list is then read again so the
        // caller gets every entry.
        EXPECT_TRUE (MessagePump::runUntil ([this] { return find (menuItems(), PresetMenu::saveItemText) != nullptr; })) << "no menu";
        return menuItems();
    }

    // Opens the menu and one of its submenus; gives all items shown.
    std::vector<MenuItem> openSubmenu (const juce::String& submenu)
    {
        const auto items = openMenu();
        const auto* parent = find (items, submenu);
        EXPECT_NE (parent, nullptr) << submenu;

        // On a missing entry the failure is already recorded, and the main menu's items are
        // returned so the caller can carry on.
        if (parent == nullptr)
            return items;

        // A menu takes no click in its first quarter second, as a person's would not come sooner.
        MessagePump::runFor (300);
        clickAt (parent->screenBounds.getCentre());
        // Exactly two windows means the main menu and its submenu.
        EXPECT_TRUE (MessagePump::runUntil ([this] { return menuWindows().size() == 2; })) << "no submenu";
        return menuItems();
    }

    void clickItem (const std::vector<MenuItem>& items, const juce::String& text)
    {
        const auto* item = find (items, text);
        ASSERT_NE (item, nullptr) << text;
        // Same wait as in openSubmenu, so the item takes the click.
        MessagePump::runFor (300);
        clickAt (item->screenBounds.getCentre());
        // Choosing an item closes the whole menu, submenus included.
        ASSERT_TRUE (MessagePump::runUntil ([this] { return ! menuIsOpen(); })) << "the menu stays open";
    }

    // Found by component ID; null until the editor has added the panel.
    PresetSavePanel* savePanel() { return dynamic_cast<PresetSavePanel*> (editor->findChildWithID ("preset_save_panel")); }

    juce::String panelMessage()
    {
        auto* label = dynamic_cast<juce::Label*> (savePanel()->findChildWithID (PresetSavePanel::messageID));
        // A placeholder instead of an empty string keeps assertion output readable when the label
        // is absent.
        return label != nullptr ? label->getText() : juce::String ("(no message label)");
    }

    // Expects the panel and its editor to exist, as openSaveDialog waits for.
    juce::TextEditor& nameEditor() { return *dynamic_cast<juce::TextEditor*> (savePanel()->findChildWithID (PresetSavePanel::nameEditorID)); }

    void openSaveDialog()
    {
        clickItem (openMenu(), PresetMenu::saveItemText);
        // Waiting for keyboard focus makes sure the keys that typeName sends reach the name field.
        ASSERT_TRUE (MessagePump::runUntil ([this] { return savePanel() != nullptr && savePanel()->isVisible() && nameEditor().hasKeyboardFocus (false); }));
    }

    void typeName (const juce::String& name)
    {
        input.typeText (name);
        // Return is pressed only after every typed character has arrived; otherwise the panel
        // would act on part of the name.
        ASSERT_TRUE (MessagePump::runUntil ([&] { return nameEditor().getText() == name; })) << nameEditor().getText();
        input.pressReturn();
        MessagePump::runFor (100);
    }

    static bool sameValues (const Preset::Values& a, const Preset::Values& b) { return PresetValues::match (a, b); }
};

// Writes the editor with its open menu, as the screen shows them, to the build folder
// (docs/images/preset-menu.png comes from here).
void writeMenuPicture (Editor& editor, const juce::Array<juce::Component*>& menus)
{
    // The picture covers the union of the editor and every menu in screen coordinates; each window
    // is drawn offset from its top-left corner, e.g. with the area at (60, 60) a menu at screen
    // (300, 200) lands at (240, 140).
    auto area = editor.getScreenBounds();

    for (auto* menu : menus)
        area = area.getUnion (menu->getScreenBounds());

    juce::Image picture (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (picture);

    auto windows = menus;
    // The editor goes first so the menus are painted over it.
    windows.insert (0, &editor);

    for (auto* window : windows)
        g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds()), window->getScreenX() - area.getX(), window->getScreenY() - area.getY());

    const juce::File file (PLINKER_MENU_PICTURE);
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream stream (file);
    // FileOutputStream appends to an existing file, so moving to the start and truncating makes
    // each run overwrite the picture.
    stream.setPosition (0);
    stream.truncate();
    juce::PNGImageFormat().writeImageToStream (picture, stream);
}
} // namespace

TEST_F (PresetMenuFixture, RightClickListsThePresetsAndChoosingOneSetsEachValueAsAHostGesture)
{
    // Six values, one per parameter, in the order PresetParameters::current reports them.
    const Preset::Values warm { 15.0f, 100.0f, 9000.0f, 0.0f, 60.0f, 1.0f };
    UserPresetFolder::save ("My Warm One", warm);
    // A file with the preset extension but cut-off XML, which the user submenu must list as
    // unusable.
    UserPresetFolder::location().getChildFile (juce::String ("Damaged") + UserPresetFolder::fileExtension).replaceWithText ("<PLINKER_PRESET version=\"1\"><PA");

    auto items = openMenu();
    EXPECT_NE (find (items, PresetMenu::showFolderItemText), nullptr);
    // A fresh instance holds the defaults: the factory submenu is ticked.
    ASSERT_NE (find (items, PresetMenu::factoryMenuText), nullptr);
    EXPECT_TRUE (find (items, PresetMenu::factoryMenuText)->ticked);
    EXPECT_FALSE (find (items, PresetMenu::userMenuText)->ticked);
    // Closed here so openSubmenu starts with no menu open.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return ! menuIsOpen(); }));

    items = openSubmenu (PresetMenu::factoryMenuText);
    writeMenuPicture (*editor, menuWindows());

    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto* item = find (items, preset.name);
        ASSERT_NE (item, nullptr);
        EXPECT_TRUE (item->enabled);
        // Only a factory preset equal to the defaults is ticked on a fresh instance.
        EXPECT_EQ (item->ticked, preset.values == PresetValues::defaults());
    }

    clickItem (items, "Telephone Line");

    // Dereferenced without a check; clickItem has already asserted that the entry exists.
    const auto& telephone = *std::find_if (FactoryPresets::all().begin(), FactoryPresets::all().end(), [] (const Preset& p) { return p.name == "Telephone Line"; });
    EXPECT_TRUE (sameValues (PresetParameters::current (processor.parameterState), telephone.values));

    // Each of the six parameters gets its own begin then end, in index order and never
    // interleaved: begin 0, end 0, begin 1, end 1, and so on up to end 5.
    juce::StringArray expected;
    for (int i = 0; i < 6; ++i)
        expected.addArray (juce::StringArray { "begin " + juce::String (i), "end " + juce::String (i) });
    EXPECT_EQ (host.events, expected);

    // The sliders follow, and the menu now ticks the chosen preset only.
    EXPECT_TRUE (MessagePump::runUntil ([this, &telephone] { return std::abs (EditorLayout::slider (*editor, "Filter").getValue() - telephone.values[2]) < 0.5; }));
    items = openSubmenu (PresetMenu::factoryMenuText);
    EXPECT_TRUE (find (items, "Telephone Line")->ticked);
    EXPECT_FALSE (find (items, "Default")->ticked);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return ! menuIsOpen(); }));

    // The user's presets: a damaged file shows why and cannot be chosen; a good one is
    // chosen the same way.
    items = openSubmenu (PresetMenu::userMenuText);
    // The entry's text carries the file name and the reason it cannot be loaded.
    const auto* damaged = find (items, "Damaged (unusable: damaged or cut short: not readable XML)");
    ASSERT_NE (damaged, nullptr);
    EXPECT_FALSE (damaged->enabled);
    clickItem (items, "My Warm One");
    EXPECT_TRUE (sameValues (PresetParameters::current (processor.parameterState), warm));
}

TEST_F (PresetMenuFixture, SaveAsksForANameRefusesPathsAndAsksBeforeReplacing)
{
    // The first stored preset value follows this parameter, as the checks on values[0] below rely
    // on.
    setPlainValue (processor, toyID, 42.0f);
    ASSERT_NO_FATAL_FAILURE (openSaveDialog());

    // A name with a path character is refused, and nothing is written.
    typeName ("a/b");
    EXPECT_TRUE (savePanel()->isVisible());
    EXPECT_TRUE (panelMessage().contains ("cannot contain")) << panelMessage();
    // The refused name does not even create the presets folder.
    EXPECT_FALSE (UserPresetFolder::location().exists());

    // Three backspaces remove the three characters of "a/b", leaving the field empty.
    for (int i = 0; i < 3; ++i)
        input.pressBackspace();

    typeName ("My Sound");
    EXPECT_TRUE (MessagePump::runUntil ([this] { return ! savePanel()->isVisible(); })) << panelMessage();

    auto saved = UserPresetFolder::list();
    ASSERT_EQ (saved.size(), 1u);
    EXPECT_EQ (saved[0].preset.name, "My Sound");
    EXPECT_TRUE (sameValues (saved[0].preset.values, PresetParameters::current (processor.parameterState)));

    // Saving under the same name asks first; the file stays as it was until confirmed.
    setPlainValue (processor, toyID, 80.0f);
    ASSERT_NO_FATAL_FAILURE (openSaveDialog());
    typeName ("My Sound");
    EXPECT_TRUE (savePanel()->isVisible());
    EXPECT_TRUE (panelMessage().contains ("\"My Sound\" exists. Replace it?")) << panelMessage();
    // The existing file still holds 42 while the question is shown.
    EXPECT_EQ (UserPresetFolder::list()[0].preset.values[0], 42.0f);

    // Return on the question confirms the replacement.
    input.pressReturn();
    EXPECT_TRUE (MessagePump::runUntil ([this] { return ! savePanel()->isVisible(); })) << panelMessage();
    EXPECT_EQ (UserPresetFolder::list()[0].preset.values[0], 80.0f);

    // Escape closes the dialog without saving.
    ASSERT_NO_FATAL_FAILURE (openSaveDialog());
    input.typeText ("Other");
    input.pressEscape();
    EXPECT_TRUE (MessagePump::runUntil ([this] { return ! savePanel()->isVisible(); }));
    // Still only the one preset saved earlier.
    EXPECT_EQ (UserPresetFolder::list().size(), 1u);
}

TEST_F (PresetMenuFixture, AFolderThatCannotBeWrittenKeepsTheDialogOpenWithAClearMessage)
{
    // A plain file stands where the data folder should be, so no folder beneath it can be created.
    const auto blocker = dataHome.getChildFile ("blocked");
    blocker.replaceWithText ("a file where the folder should be");
    setenv ("XDG_DATA_HOME", blocker.getFullPathName().toRawUTF8(), 1);

    ASSERT_NO_FATAL_FAILURE (openSaveDialog());
    typeName ("Kept");

    EXPECT_TRUE (savePanel()->isVisible());
    // location() is read under the blocked setting, so the message must name the path under the
    // file.
    EXPECT_TRUE (panelMessage().startsWith ("Cannot create the presets folder " + UserPresetFolder::location().getFullPathName())) << panelMessage();
    EXPECT_EQ (nameEditor().getText(), "Kept") << "the typed name is kept";
}
