// The editor as the LV2 bundle's UI, embedded by a host: JUCE's LV2 hosting opens it inside
// its own window on the test X server. Real pointer input moves a control, and the host must
// hear of it through the control port; a value the host sets must move the editor's control.
#include "../ControlPlaces.h"
#include "../editor/MessagePump.h"
#include "../editor/XErrors.h"
#include "../editor/XTestInput.h"
#include "ProgramOnPath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <optional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace
{
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

// Screen x of a horizontal slider's thumb: the middle of the dark pixels a few rows above
// the track, where only the round thumb reaches.
float thumbX (juce::Rectangle<int> slider)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return -1.0f;

    const auto row = slider.getCentreY() - 5;
    auto* image = XGetImage (display, DefaultRootWindow (display), slider.getX(), row, static_cast<unsigned int> (slider.getWidth()), 3, AllPlanes, ZPixmap);
    double sum = 0.0, count = 0.0;

    for (int y = 0; image != nullptr && y < 3; ++y)
        for (int x = 0; x < slider.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            const auto brightness = ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);

            if (brightness < 120)
            {
                sum += slider.getX() + x;
                count += 1.0;
            }
        }

    if (image != nullptr)
        XDestroyImage (image);

    XCloseDisplay (display);
    return count > 0.0 ? static_cast<float> (sum / count) : -1.0f;
}

juce::Rectangle<int> controlOnScreen (juce::Point<int> editorOnScreen, const ControlPlaces::Place& place)
{
    return juce::Rectangle<int> (place.control.x, place.control.y, place.control.width, place.control.height) + editorOnScreen;
}

// Screen position of the first window of the given size under `window`, searched depth first.
std::optional<juce::Point<int>> findWindowOfSize (Display* display, Window window, int width, int height)
{
    XWindowAttributes attributes;

    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable && attributes.width == width
        && attributes.height == height)
    {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return juce::Point<int> { x, y };
    }

    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::optional<juce::Point<int>> found;

    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && ! found; ++i)
            found = findWindowOfSize (display, children[i], width, height);

        if (children != nullptr)
            XFree (children);
    }

    return found;
}

std::optional<juce::Point<int>> findEditorOnScreen()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    const auto found = findWindowOfSize (display, DefaultRootWindow (display), 800, 500);
    XCloseDisplay (display);
    return found;
}
} // namespace

TEST (Lv2Ui, EditorChangesReachTheHostAndHostChangesMoveTheEditor)
{
    tolerateXProtocolErrors();
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X server with the XTest extension";

    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, PLINKER_LV2_BUNDLE);
    ASSERT_EQ (types.size(), 1);

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> view (plugin->createEditorIfNeeded());
    ASSERT_NE (view, nullptr);
    view->setTopLeftPosition (440, 480);
    view->addToDesktop (0);
    view->setVisible (true);
    MessagePump::runFor (300);
    EXPECT_EQ (view->getWidth(), 800);
    EXPECT_EQ (view->getHeight(), 500);

    auto* toy = findParameter (*plugin, "Toy");
    auto* bit = findParameter (*plugin, "Bit");
    ASSERT_TRUE (toy != nullptr && bit != nullptr);
    ASSERT_EQ (toy->getValue(), 0.0f);

    // The host sets Bit to its minimum. Without a block run, only the host's port event to
    // the UI can move the editor's thumb from the right end to the left.
    const auto bitSlider = controlOnScreen (view->getScreenPosition(), ControlPlaces::places[1]);
    ASSERT_TRUE (MessagePump::runUntil ([&] { return thumbX (bitSlider) > bitSlider.getX() + bitSlider.getWidth() * 3 / 4; }, 20000))
        << "the editor does not show Bit at its default: thumb at " << thumbX (bitSlider) << ", slider from " << bitSlider.getX();
    bit->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (MessagePump::runUntil ([&] { return thumbX (bitSlider) < bitSlider.getX() + bitSlider.getWidth() / 4; }))
        << "Bit thumb at " << thumbX (bitSlider) << ", slider from " << bitSlider.getX();

    // A click three quarters along the Toy slider: the host's Toy follows. The host takes a
    // UI's port writes with the blocks it runs.
    const auto toySlider = controlOnScreen (view->getScreenPosition(), ControlPlaces::places[0]);
    input.moveTo ({ toySlider.getX() + toySlider.getWidth() * 3 / 4, toySlider.getCentreY() });
    input.pressButton();
    input.releaseButton();

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer noMidi;
    EXPECT_TRUE (MessagePump::runUntil ([&] {
        block.clear();
        plugin->processBlock (block, noMidi);
        return toy->getValue() > 0.5f;
    })) << toy->getCurrentValueAsText();
    std::cout << "Toy in the host after the click: " << toy->getCurrentValueAsText() << "\n";
    input.moveTo ({ 5, 5 });

    view.reset();
    MessagePump::runFor (100);
    plugin->releaseResources();
    plugin.reset();
    MessagePump::runFor (50);
}

// jalv.gtk3, a GTK host that embeds X11 UIs and drives their events through the idle
// interface, on a JACK server of the test's own with the dummy backend.
TEST (Lv2Ui, JalvGtkEmbedsTheEditorAndItTakesPointerInput)
{
    ASSERT_TRUE (programOnPath ("jalv.gtk3", "jalv"));
    tolerateXProtocolErrors();
    XTestInput input;
    ASSERT_TRUE (input.isAvailable()) << "needs an X server with the XTest extension";

    // jalv.gtk3 runs until the stop file appears, then quits as a user would close it.
    const auto stopFile = juce::File::createTempFile ("stop");
    juce::ChildProcess jalv;
    const auto bundles = juce::File (PLINKER_LV2_BUNDLE).getParentDirectory().getFullPathName();
    ASSERT_TRUE (jalv.start (juce::StringArray { PLINKER_WITH_DUMMY_JACK, "plinker-jalv-gtk", "sh", "-c",
                                                 "LV2_PATH='" + bundles + "' jalv.gtk3 " + PLINKER_LV2_URI + " & ui=$!; while [ ! -e '"
                                                     + stopFile.getFullPathName() + "' ]; do sleep 0.1; done; kill $ui; wait $ui" }));

    std::optional<juce::Point<int>> editor;
    MessagePump::runUntil ([&] { return (editor = findEditorOnScreen()).has_value(); }, 20000);

    if (editor)
    {
        // A click on the Toy slider's last quarter moves its thumb there.
        const auto toySlider = controlOnScreen (*editor, ControlPlaces::places[0]);
        EXPECT_TRUE (MessagePump::runUntil ([&] { const auto x = thumbX (toySlider); return x > 0.0f && x < toySlider.getX() + toySlider.getWidth() / 4; }, 5000))
            << "Toy thumb at " << thumbX (toySlider);
        input.moveTo ({ toySlider.getRight() - toySlider.getWidth() / 8, toySlider.getCentreY() });
        input.pressButton();
        input.releaseButton();
        EXPECT_TRUE (MessagePump::runUntil ([&] { return thumbX (toySlider) > toySlider.getX() + toySlider.getWidth() * 3 / 4; }, 5000))
            << "Toy thumb at " << thumbX (toySlider);
        input.moveTo ({ 5, 5 });
    }

    stopFile.create();
    jalv.waitForProcessToFinish (10000);
    stopFile.deleteFile();
    EXPECT_TRUE (editor.has_value()) << "no editor window in jalv.gtk3:\n"
                                     << jalv.readAllProcessOutput();
}

// The test is the host here, calling the bundle's entry points itself, so that it sees
// every port write the UI makes. A value the host sends moves the editor and must not come
// back: the host would take it for a change the user made.
TEST (Lv2Ui, AHostValueIsNotWrittenBackToTheHost)
{
    tolerateXProtocolErrors();
    auto* library = dlopen (PLINKER_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    const auto* pluginDescriptor = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor")) (0);
    const auto* uiDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) (0);
    ASSERT_TRUE (pluginDescriptor != nullptr && uiDescriptor != nullptr);

    const LV2_Feature* noFeatures[] { nullptr };
    auto* plugin = pluginDescriptor->instantiate (pluginDescriptor, 48000.0, PLINKER_LV2_BUNDLE, noFeatures);
    ASSERT_NE (plugin, nullptr);

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 500, 0, 0, 0);
    XMapWindow (display, parent);
    XFlush (display);

    struct Write
    {
        uint32_t port;
        float value;
    };

    std::vector<Write> writes;
    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        if (format == 0 && size == sizeof (float))
            static_cast<std::vector<Write>*> (controller)->push_back ({ port, *static_cast<const float*> (buffer) });
    };

    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, plugin };
    const LV2_Feature parentWindow { LV2_UI__parent, reinterpret_cast<void*> (parent) };
    const LV2_Feature* features[] { &instanceAccess, &parentWindow, nullptr };
    LV2UI_Widget widget = nullptr;
    auto* ui = uiDescriptor->instantiate (uiDescriptor, PLINKER_LV2_URI, PLINKER_LV2_BUNDLE, write, &writes, &widget, features);
    ASSERT_NE (ui, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (uiDescriptor->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    const auto idleFor = [&] (int calls) {
        for (int i = 0; i < calls; ++i)
        {
            idle->idle (ui);
            juce::Thread::sleep (5);
        }
    };

    // A value off its default on each of the six parameter ports (4 to 9), as a host sends
    // them when it loads a session, then the UI's own time to show them.
    idleFor (40);
    writes.clear();
    const float hostValues[] { 30.0f, 50.0f, 2000.0f, 6.0f, 40.0f, -6.0f };

    for (uint32_t i = 0; i < std::size (hostValues); ++i)
        uiDescriptor->port_event (ui, 4 + i, sizeof (float), 0, &hostValues[i]);

    idleFor (40);
    juce::String written;

    for (const auto& [port, value] : writes)
        written << " port " << static_cast<int> (port) << " = " << value << ";";

    EXPECT_TRUE (writes.empty()) << "the host's " << std::size (hostValues) << " values came back as " << writes.size() << " port writes:" << written;
    std::cout << "port writes after " << std::size (hostValues) << " host values: " << writes.size() << "\n";

    uiDescriptor->cleanup (ui);
    pluginDescriptor->cleanup (plugin);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    dlclose (library);
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
