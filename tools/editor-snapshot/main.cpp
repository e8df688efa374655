// Renders the plug-in's editor to PNG files: at rest, and with the Filter value label
// shown as when the pointer rests on the label's place.
//
//   plinker-editor-snapshot OUTPUT_DIR [SCALE]
//
// writes OUTPUT_DIR/editor.png and OUTPUT_DIR/editor-filter-label.png, SCALE times
// the editor's 800 x 500 (default 1).
#include "ParameterIDs.h"
#include "editor/PluginEditor.h"

#include <iostream>

namespace
{
// JUCE's FileOutputStream appends to a file that already exists, so the old one is deleted first.
// The result is false if the stream cannot open or the PNG encoder fails.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

// Builds a mouse event at the component's centre, with the component as both target and
// originator, and calls mouseEnter directly. No real pointer or shown window is needed.
void hoverOver (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The position and the mouse-down position are both the centre, and both times are now. The
    // click count is 0 and the event is not a drag.
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY, &component, &component, now, centre, now, 0, false);
    component.mouseEnter (event);
}
} // namespace

int main (int argc, char** argv)
{
    // Takes one or two arguments; anything else exits with 2.
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: plinker-editor-snapshot OUTPUT_DIR [SCALE]\n";
        return 2;
    }

    // This stays alive for the whole run, because the editor and the image code below run inside
    // JUCE's GUI setup.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File outputDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Text that is not a number gives 0, which the check below rejects.
    const auto scale = argc == 3 ? juce::String (argv[2]).getFloatValue() : 1.0f;

    // An output folder that already exists is accepted.
    if (scale <= 0.0f || ! outputDir.createDirectory())
    {
        std::cerr << "plinker-editor-snapshot: bad scale or output folder\n";
        return 2;
    }

    KRPlinkerToyEffectAudioProcessor processor;
    KRPlinkerToyEffectAudioProcessorEditor editor (processor, processor.parameterState);
    // Snapshots the whole editor, clipped to its bounds, at the chosen scale. It is called once
    // before the hover and once after, so the two PNGs differ only by the label.
    const auto render = [&] { return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale); };

    const auto atRest = outputDir.getChildFile ("editor.png");
    if (! writePng (render(), atRest))
    {
        std::cerr << "plinker-editor-snapshot: cannot write " << atRest.getFullPathName() << "\n";
        return 1;
    }

    // The place is looked up by the component ID that labelPlaceID builds from filterID.
    auto* filterHoverArea = editor.findChildWithID (KRPlinkerToyEffectAudioProcessorEditor::labelPlaceID (filterID));
    if (filterHoverArea == nullptr)
    {
        std::cerr << "plinker-editor-snapshot: the Filter label's place was not found\n";
        return 1;
    }
    // This has to come before the second render, or the label would not appear in it.
    hoverOver (*filterHoverArea);

    const auto withLabel = outputDir.getChildFile ("editor-filter-label.png");
    if (! writePng (render(), withLabel))
    {
        std::cerr << "plinker-editor-snapshot: cannot write " << withLabel.getFullPathName() << "\n";
        return 1;
    }

    // On success, prints both full paths, one per line.
    std::cout << atRest.getFullPathName() << "\n"
              << withLabel.getFullPathName() << "\n";
    return 0;
}
