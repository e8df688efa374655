// JUCE's host-driven event loop for plug-in UIs needs the X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "Lv2Ui.h"
#include "Lv2Features.h"

#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

#include <cmath>
#include <cstring>

// Holds a reference to JUCE's shared host-driven event loop, so every open UI uses the same loop
// and it lasts as long as any UI does; off Linux and BSD the struct is empty.
struct Lv2UiEventLoop::Reference
{
#if JUCE_LINUX || JUCE_BSD
    juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop> loop;
#endif
};

Lv2UiEventLoop::Lv2UiEventLoop() : reference (std::make_unique<Reference>()) {}
Lv2UiEventLoop::~Lv2UiEventLoop() = default;

// Runs whatever JUCE messages are waiting, on the calling thread; on other platforms it does
// nothing.
void Lv2UiEventLoop::processPendingEvents()
{
#if JUCE_LINUX || JUCE_BSD
    reference->loop->processPendingEvents();
#endif
}

// The resize and touch features are optional and stay nullptr when the host does not offer them; a
// processor without an editor leaves the window empty, and getWidget() then returns nullptr.
Lv2Ui::Lv2Ui (Lv2Plugin& pluginToEdit, LV2UI_Write_Function write, LV2UI_Controller hostController, void* parentWindow, const LV2_Feature* const* features)
    : plugin (pluginToEdit),
      writeFunction (write),
      controller (hostController),
      hostResize (static_cast<const LV2UI_Resize*> (findLv2Feature (features, LV2_UI__resize))),
      hostTouch (static_cast<const LV2UI_Touch*> (findLv2Feature (features, LV2_UI__touch))),
      editor (plugin.getProcessor().createEditorIfNeeded())
{
    if (editor == nullptr)
        return;

    // Sized before joining the desktop, so the embedded window opens at the editor's size inside
    // the host's parent window.
    setSize (editor->getWidth(), editor->getHeight());
    addAndMakeVisible (*editor);
    addToDesktop (0, parentWindow);
    setVisible (true);

    // Tells the host the size, so that it can fit its frame to the editor.
    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize (hostResize->handle, getWidth(), getHeight());

    // Drawn again once the host has placed the window, as JUCE's own wrapper does.
    repaint();

    // Listens to the parameter behind each control port; any port without one is skipped.
    for (uint32_t port = Lv2Ports::firstParameter; port < Lv2Ports::enabled; ++port)
        if (auto* parameter = plugin.parameterForPort (port))
            parameter->addListener (this);
}

// The listeners go first, so no parameter callback reaches a UI half torn down; the editor is then
// destroyed before its window leaves the desktop.
Lv2Ui::~Lv2Ui()
{
    for (uint32_t port = Lv2Ports::firstParameter; port < Lv2Ports::enabled; ++port)
        if (auto* parameter = plugin.parameterForPort (port))
            parameter->removeListener (this);

    editor.reset();
    removeFromDesktop();
}

void* Lv2Ui::getWidget()
{
    return editor != nullptr ? getWindowHandle() : nullptr;
}

void Lv2Ui::idle()
{
    // The host calls this periodically on its UI thread, and that is what drives JUCE's messages
    // while the UI is open.
    processPendingEvents();
}

void Lv2Ui::portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    auto* parameter = plugin.parameterForPort (port);

    // Only plain float values for parameter ports are taken (format 0 is a single float); any
    // other port, format or size is ignored.
    if (parameter == nullptr || format != 0 || bufferSize != sizeof (float) || buffer == nullptr)
        return;

    float value;
    // Copied rather than cast, so the host's buffer need not be aligned for a float.
    std::memcpy (&value, buffer, sizeof (value));

    if (! std::isfinite (value))
        return;

    // Marks the change as the host's own so that parameterValueChanged does not write it back; the
    // setter restores the flag on return.
    const juce::ScopedValueSetter<bool> fromHost (applyingHostValue, true);
    const auto& range = parameter->getNormalisableRange();
    // Clamped to the parameter's plain range, then normalised, so a port value beyond the maximum
    // sets the parameter to its maximum.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (range.start, range.end, value)));
}

uint32_t Lv2Ui::portForParameter (int parameterIndex) const
{
    // Linear search over the control ports; Lv2Ports::count means no port, and parameterForPort
    // gives nullptr for it.
    for (uint32_t port = Lv2Ports::firstParameter; port < Lv2Ports::enabled; ++port)
        if (auto* parameter = plugin.parameterForPort (port); parameter != nullptr && parameter->getParameterIndex() == parameterIndex)
            return port;

    return Lv2Ports::count;
}

// Parameter callbacks come on whatever thread changed the value. Only the editor's own
// changes, on the UI thread, go to the host: the audio thread's come from the ports.
void Lv2Ui::parameterValueChanged (int parameterIndex, float newValue)
{
    if (applyingHostValue || plugin.isTouchingParameters() || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const auto port = portForParameter (parameterIndex);

    if (auto* parameter = plugin.parameterForPort (port))
    {
        // The listener is given a 0-to-1 value, but ports carry plain units, so it is converted
        // back before the write.
        const auto value = parameter->convertFrom0to1 (newValue);
        writeFunction (controller, port, sizeof (value), 0, &value);
    }
}

void Lv2Ui::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    // Gestures are reported only if the host offers the touch feature and the call comes on the
    // message thread.
    if (hostTouch == nullptr || hostTouch->touch == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    if (const auto port = portForParameter (parameterIndex); port < Lv2Ports::count)
        hostTouch->touch (hostTouch->handle, port, gestureIsStarting);
}
