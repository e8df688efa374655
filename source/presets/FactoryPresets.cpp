#include "FactoryPresets.h"

namespace FactoryPresets
{
const std::vector<Preset>& all()
{
    // Output levels each preset against its input over the built-in demo (within 1.5 dB),
    // so that a user comparing presets hears the sound and not the loudness; Default is
    // the plug-in as it opens, with the wet path's fixed trim.
    //
    //   name, description,
    //   { Toy %, Bit %, Filter Hz, Input dB, Mix %, Output dB }
    static const std::vector<Preset> presets {
        { "Default", "The plug-in as it opens: every stage off, the signal 6 dB down", { 0.0f, 100.0f, 18000.0f, 0.0f, 100.0f, 0.0f } },
        { "Toy Piano", "Bright plastic plink: a biased shaper with a dull top", { 65.0f, 100.0f, 6000.0f, 0.0f, 100.0f, 1.5f } },
        { "Music Box", "Small, glassy and a little grainy, like a wind-up tune", { 75.0f, 80.0f, 4500.0f, 0.0f, 100.0f, 0.7f } },
        { "Telephone Line", "Buzzy and dull, cut above 3.4 kHz like a phone call", { 40.0f, 85.0f, 3400.0f, 3.0f, 100.0f, 0.0f } },
        { "Walkie-Talkie", "Harsh, crushed and band-limited two-way radio", { 85.0f, 60.0f, 2800.0f, 6.0f, 100.0f, -2.4f } },
        { "Old Radio", "Warm mid-range voice of a valve table radio", { 35.0f, 100.0f, 4000.0f, 0.0f, 100.0f, 1.5f } },
        { "Early 8-Bit Sampler", "Eight bits at a low sample rate: grainy, aliased, punchy", { 0.0f, 49.3f, 9000.0f, 0.0f, 100.0f, 6.0f } },
        { "Handheld Game", "Five-bit steps and a gritty low rate, like a pocket console", { 0.0f, 30.0f, 7000.0f, 0.0f, 100.0f, 6.0f } },
        { "One-Bit Fuzz", "Square, gated buzz: one bit and a heavy hold, tamed by the filter", { 0.0f, 5.0f, 3000.0f, 0.0f, 100.0f, 5.9f } },
        { "Worn Tape", "Soft saturation and a rolled-off top, like a tired cassette", { 20.0f, 95.0f, 7000.0f, 0.0f, 100.0f, 0.3f } },
        { "Broken Speaker", "Overdriven, lopsided and boxy, like a torn cone", { 95.0f, 100.0f, 2500.0f, 6.0f, 100.0f, -2.8f } },
        { "Subtle Warmth", "A touch of saturation blended under the dry signal", { 15.0f, 100.0f, 12000.0f, 0.0f, 35.0f, 1.4f } },
        { "Crushed Drum Bus", "Parallel crush and drive for drums, the dry hit kept", { 55.0f, 40.0f, 9000.0f, 6.0f, 50.0f, -3.1f } },
        { "Dusty Sampler", "Twelve-bit grit and a softened top, mostly wet", { 25.0f, 75.0f, 10000.0f, 0.0f, 70.0f, 1.7f } },
        { "Through the Wall", "Muffled, distant music from the next room", { 0.0f, 100.0f, 400.0f, 0.0f, 100.0f, 6.3f } },
        { "Cheap Keyboard", "Thin, slightly bitten home-keyboard tone", { 45.0f, 88.0f, 8000.0f, 0.0f, 100.0f, 1.9f } },
        { "Talking Toy", "A speaking toy's small, grainy voice chip", { 40.0f, 45.0f, 4000.0f, 3.0f, 100.0f, 0.0f } },
    };

    return presets;
}
} // namespace FactoryPresets
