#pragma once

#include <juce_core/juce_core.h>

// JUCE's WAV and AIFF readers allocate and walk as many bytes as each metadata chunk's
// header claims, so a tiny damaged file can keep them busy for minutes. This finds a
// chunk, other than the sound data, that claims more bytes than the whole file holds.
// Chunks that merely run past the end pass: a file cut short is read as far as it goes.
// Returns the chunk's four-letter name, or an empty string when every chunk fits.
juce::String findOversizedChunk (juce::InputStream& stream);
