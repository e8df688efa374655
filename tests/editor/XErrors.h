#pragma once

// JUCE leaves X error handling to the host. Like a host, tests keep protocol errors
// from ending the process: under a bare X server with no window manager some of
// the window hints JUCE sets name atoms that do not exist yet.
void tolerateXProtocolErrors();
