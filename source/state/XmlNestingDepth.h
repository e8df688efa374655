#pragma once

#include <juce_core/juce_core.h>

// How deeply JUCE's XML reader (juce::parseXML) would nest the elements it builds from
// `text`, found without building anything and without recursion, so that text too
// deep for the reader's recursion can be refused before the reader sees it.
//
// It follows the reader step by step, errors included, since the reader keeps reading
// after an error and builds (then discards) whatever follows. Counting stops once the
// depth passes `limit`. Text the reader cannot be trusted with at all gives the largest
// int: a DOCTYPE, whose entities may expand into further elements or into themselves,
// a character reference the reader would follow past the end of the text, and text on
// which the reader would never finish (a processing instruction followed by text).
int xmlNestingDepth (const juce::String& text, int limit);
