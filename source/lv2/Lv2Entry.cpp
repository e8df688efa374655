// The two C entry points LV2 hosts look up in the bundle's library: the plug-in and its UI.
#include "Lv2Features.h"
#include "Lv2Plugin.h"
#include "Lv2Ui.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>

namespace
{
// Handles are the pointers returned by the instantiate functions below. These cast them back to
// their real types.
Lv2Plugin& pluginOf (LV2_Handle handle) { return *static_cast<Lv2Plugin*> (handle); }
Lv2Ui& uiOf (LV2UI_Handle handle) { return *static_cast<Lv2Ui*> (handle); }

// Fields follow the LV2_Descriptor order: URI, instantiate, connect_port, activate, run,
// deactivate, cleanup and extension_data. extension_data answers nullptr for every URI, so the
// plug-in offers no extensions.
const LV2_Descriptor pluginDescriptor {
    PLINKER_LV2_URI,
    [] (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features) -> LV2_Handle {
        return new Lv2Plugin (sampleRate, features);
    },
    [] (LV2_Handle handle, uint32_t port, void* data) { pluginOf (handle).connect (port, data); },
    [] (LV2_Handle handle) { pluginOf (handle).activate(); },
    [] (LV2_Handle handle, uint32_t numSamples) { pluginOf (handle).run (numSamples); },
    [] (LV2_Handle handle) { pluginOf (handle).deactivate(); },
    [] (LV2_Handle handle) { delete &pluginOf (handle); },
    [] (const char*) -> const void* { return nullptr; },
};

// The LV2 idle interface treats a non-zero return as the UI having closed, so returning 0 keeps it
// open.
int idle (LV2UI_Handle handle)
{
    uiOf (handle).idle();
    return 0;
}

const LV2UI_Idle_Interface idleInterface { idle };

const LV2UI_Descriptor uiDescriptor {
    PLINKER_LV2_URI "#ui",
    [] (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle {
        // Both are required features in ui.ttl; a host that offers neither gets no UI.
        auto* plugin = static_cast<Lv2Plugin*> (const_cast<void*> (findLv2Feature (features, LV2_INSTANCE_ACCESS_URI)));
        auto* parent = const_cast<void*> (findLv2Feature (features, LV2_UI__parent));

        // The check on the plug-in URI makes sure this UI is built only for its own plug-in.
        if (plugin == nullptr || parent == nullptr || std::strcmp (pluginUri, PLINKER_LV2_URI) != 0)
            return nullptr;

        auto ui = std::make_unique<Lv2Ui> (*plugin, write, controller, parent, features);
        *widget = ui->getWidget();
        // When Lv2Ui yields no widget, unique_ptr deletes it and the host gets null. Otherwise
        // ownership passes to the host, which frees it through the cleanup function below.
        return *widget != nullptr ? ui.release() : nullptr;
    },
    [] (LV2UI_Handle handle) { delete &uiOf (handle); },
    [] (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer) {
        uiOf (handle).portEvent (port, bufferSize, format, buffer);
    },
    [] (const char* uri) -> const void* {
        // The idle interface is the only extension the UI answers.
        return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
    },
};
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // The library holds one plug-in and one UI, both at index 0. Returning nullptr for any other
    // index ends the host's enumeration.
    return index == 0 ? &pluginDescriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &uiDescriptor : nullptr;
}
