#pragma once

// Where each control, its value label and its printed caption sit: the one table the
// editor tests hold the editor to and the artwork and resource tests hold the background
// picture to. The editor keeps its own copy, so these tests check it independently.
namespace ControlPlaces
{
struct Area
{
    int x, y, width, height; // editor units; picture pixels are twice these
};

struct LetterBox
{
    int left, right, top, bottom; // picture pixels, inclusive
};

struct Place
{
    const char* name;    // the control's name, which its value label shows at rest
    const char* caption; // as printed on the picture
    Area control, label;
    LetterBox captionLetters; // the caption's letter pixels darker than 90 in every channel
    bool onWall;              // drawn over the wall at the top, not the floor
};

// In the order hosts list the parameters: Toy, Bit, Filter, Input, Mix, Output.
inline constexpr Place places[] = {
    { "Toy", "TOY", { 90, 401, 193, 19 }, { 138, 378, 96, 20 }, { 335, 409, 864, 889 }, false },
    { "Bit", "BIT", { 304, 401, 193, 19 }, { 352, 378, 96, 20 }, { 773, 827, 865, 889 }, false },
    { "Filter", "FILTER", { 517, 401, 193, 19 }, { 565, 378, 96, 20 }, { 1165, 1289, 865, 889 }, false },
    { "Input", "Input", { 24, 420, 46, 46 }, { 24, 397, 46, 20 }, { 53, 137, 947, 974 }, false },
    { "Mix", "Mix", { 727, 23, 46, 46 }, { 727, 0, 46, 20 }, { 1474, 1526, 152, 173 }, true },
    { "Output", "Output", { 730, 420, 46, 46 }, { 730, 397, 46, 20 }, { 1447, 1563, 946, 974 }, false },
};
} // namespace ControlPlaces
