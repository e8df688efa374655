#pragma once

#include <juce_core/juce_core.h>

// How the editor's value labels show a control's value and read a typed one.
// These texts are the editor's own; the host's parameter text is separate.
namespace ValueLabelText
{
// "37.50 %": two decimals; anything that rounds to 0 shows as "0.00 %".
juce::String percent (double value);

// "18.0 kHz" from 1000 Hz up, otherwise whole hertz: "999 Hz".
juce::String frequency (double hertz);

// "-24.0 dB".
juce::String decibels (double gain);

// Reads a typed label text: unit suffixes " %", " kHz", " Hz" and " dB" are ignored,
// the leading number is taken (0 when there is none) and multiplied by 1000 when
// the text contains "kHz". May return NaN or infinity; the caller decides.
double parseTyped (const juce::String& text);
} // namespace ValueLabelText
