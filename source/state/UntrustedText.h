#pragma once

#include <juce_core/juce_core.h>

// Text from bytes that should be UTF-8 but may be anything, up to the first zero byte.
// juce::String trusts the bytes it is given: a broken multi-byte sequence makes it step
// over the end of its text. Each byte that does not begin a complete sequence becomes
// U+FFFD here instead, so the result is safe to read character by character.
juce::String textFromUntrustedUTF8 (const char* bytes, int numBytes);
