/*
 * Installs an Xlib error handler that discards every protocol error.
 */
#include "XErrors.h"

#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void tolerateXProtocolErrors()
{
    XSetErrorHandler (ignoreError);
}
