#pragma once

#include <juce_graphics/juce_graphics.h>

// Real pointer and keyboard input through the X server's XTest extension: the
// events reach windows exactly as a person's would.
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();

    bool isAvailable() const;

    void moveTo (juce::Point<int> screenPosition);
    // Button 1 is the left button, 3 the right.
    void pressButton (unsigned int button = 1);
    void releaseButton (unsigned int button = 1);
    void typeText (const juce::String& text);
    void pressReturn();
    void pressEscape();
    void pressBackspace();

private:
    void tapKeySym (unsigned long keySym);
    void flush();

    struct _XDisplay* display = nullptr;
};
