/*
 * Pairs each entry of ControlPlaces::places with a parameter ID and turns its areas into JUCE
 * rectangles, giving tests one table of six controls. Tests look a control up by name, then find
 * its slider or label among the editor's children by component type and exact bounds.
 */
#pragma once

#include "ControlPlaces.h"
#include "ParameterIDs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Where the editor's controls and value labels sit, and how tests find them.
namespace EditorLayout
{
namespace
{
struct Control
{
    const char* name;
    const char* parameterID;
    juce::Rectangle<int> controlBounds;
    juce::Rectangle<int> labelBounds;
};

juce::Rectangle<int> toRectangle (ControlPlaces::Area area)
{
    return { area.x, area.y, area.width, area.height };
}

// Built once, by index: the i-th place gets the i-th ID. The places must therefore be listed in
// the same order as parameterIDs.
const std::array<Control, 6> controls = [] {
    const char* const parameterIDs[] = { toyID, bitcrushID, filterID, inputID, mixID, outputID };
    std::array<Control, 6> result {};

    for (size_t i = 0; i < result.size(); ++i)
    {
        const auto& place = ControlPlaces::places[i];
        result[i] = { place.name, parameterIDs[i], toRectangle (place.control), toRectangle (place.label) };
    }

    return result;
}();

// Searches linearly by the place's name. An unknown name trips jassertfalse in debug builds and
// falls back to the first control.
[[maybe_unused]] const Control& control (const juce::String& name)
{
    for (auto& c : controls)
        if (name == c.name)
            return c;

    jassertfalse;
    return controls[0];
}

// Children are found by type and place, since revealing a label changes their order.
template <typename ComponentType>
ComponentType* findChild (juce::Component& editor, juce::Rectangle<int> bounds)
{
    for (auto* child : editor.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child); typed != nullptr && child->getBounds() == bounds)
            return typed;

    return nullptr;
}

// Dereferences the search result, so the named control's slider must sit exactly at its control
// bounds.
[[maybe_unused]] juce::Slider& slider (juce::Component& editor, const juce::String& name)
{
    return *findChild<juce::Slider> (editor, control (name).controlBounds);
}

[[maybe_unused]] juce::Label& label (juce::Component& editor, const juce::String& name)
{
    return *findChild<juce::Label> (editor, control (name).labelBounds);
}
} // namespace
} // namespace EditorLayout
