#pragma once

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

const std::array<Control, 6> controls { {
    { "Toy", toyID, { 90, 401, 193, 19 }, { 138, 378, 96, 20 } },
    { "Bit", bitcrushID, { 304, 401, 193, 19 }, { 352, 378, 96, 20 } },
    { "Filter", filterID, { 517, 401, 193, 19 }, { 565, 378, 96, 20 } },
    { "Input", inputID, { 24, 420, 46, 46 }, { 24, 397, 46, 20 } },
    { "Mix", mixID, { 727, 23, 46, 46 }, { 727, 0, 46, 20 } },
    { "Output", outputID, { 730, 420, 46, 46 }, { 730, 397, 46, 20 } },
} };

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
