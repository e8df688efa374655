#pragma once

#include "Lv2Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/ui/ui.h>

// The editor as an LV2 X11 UI, embedded in the host's window. With instance access it
// edits the processor directly; every change the editor makes goes to the host as a
// control port write (so the host shows, records and saves it), and every port value the
// host sends moves the editor's control.
// JUCE's messages go through the host's UI thread, from idle(), while a UI is open. A base
// class, so that it outlives the window: the window is closed on that thread too.
class Lv2UiEventLoop
{
public:
    Lv2UiEventLoop();
    ~Lv2UiEventLoop();
    void processPendingEvents();

private:
    struct Reference;
    std::unique_ptr<Reference> reference;
};

class Lv2Ui : private Lv2UiEventLoop,
              private juce::Component,
              private juce::AudioProcessorParameter::Listener
{
public:
    Lv2Ui (Lv2Plugin& plugin, LV2UI_Write_Function write, LV2UI_Controller controller, void* parentWindow, const LV2_Feature* const* features);
    ~Lv2Ui() override;

    void* getWidget();
    void portEvent (uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
    void idle();

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    uint32_t portForParameter (int parameterIndex) const;

    Lv2Plugin& plugin;
    const LV2UI_Write_Function writeFunction;
    const LV2UI_Controller controller;
    const LV2UI_Resize* hostResize = nullptr;
    const LV2UI_Touch* hostTouch = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // Set while a value from the host is applied, so that it is not written back.
    bool applyingHostValue = false;

    JUCE_DECLARE_NON_COPYABLE (Lv2Ui)
};
