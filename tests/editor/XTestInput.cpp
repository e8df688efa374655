/*
 * Fakes pointer and key input through XTest over one display connection, opened at construction.
 * The connection is dropped if the extension is missing, so isAvailable must be checked before any
 * other call. Each fake event is followed by XSync, so the server has handled it before the call
 * returns.
 */
#include "XTestInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

XTestInput::XTestInput()
{
    display = XOpenDisplay (nullptr);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // The base and version numbers are only asked for and never used.
    if (display != nullptr && ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
    }
}

XTestInput::~XTestInput()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

bool XTestInput::isAvailable() const
{
    return display != nullptr;
}

void XTestInput::moveTo (juce::Point<int> screenPosition)
{
    // Screen -1 tells XTest to use the screen the pointer is on.
    XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    flush();
}

void XTestInput::pressButton (unsigned int button)
{
    XTestFakeButtonEvent (display, button, True, CurrentTime);
    flush();
}

void XTestInput::releaseButton (unsigned int button)
{
    XTestFakeButtonEvent (display, button, False, CurrentTime);
    flush();
}

void XTestInput::typeText (const juce::String& text)
{
    // Latin-1 characters have key symbols equal to their code points.
    for (auto character : text)
        tapKeySym ((unsigned long) character);
}

void XTestInput::pressReturn()
{
    tapKeySym (XK_Return);
}

void XTestInput::pressEscape()
{
    tapKeySym (XK_Escape);
}

void XTestInput::pressBackspace()
{
    tapKeySym (XK_BackSpace);
}

void XTestInput::tapKeySym (unsigned long keySym)
{
    // A key symbol with no key in the current keyboard map gives code 0, which the debug assertion
    // stops.
    const auto keyCode = XKeysymToKeycode (display, (KeySym) keySym);
    jassert (keyCode != 0);

    // Characters on a key's second level, such as capitals, need Shift held.
    const auto needsShift = XkbKeycodeToKeysym (display, keyCode, 0, 0) != (KeySym) keySym;
    const auto shiftCode = XKeysymToKeycode (display, XK_Shift_L);

    if (needsShift)
        XTestFakeKeyEvent (display, shiftCode, True, CurrentTime);

    // Press and release back to back make one tap, with Shift held around it when needed.
    XTestFakeKeyEvent (display, keyCode, True, CurrentTime);
    XTestFakeKeyEvent (display, keyCode, False, CurrentTime);

    if (needsShift)
        XTestFakeKeyEvent (display, shiftCode, False, CurrentTime);

    flush();
}

void XTestInput::flush()
{
    // False keeps queued incoming events. The call returns once the server has handled every
    // request sent so far.
    XSync (display, False);
}
