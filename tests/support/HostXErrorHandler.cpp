#include "support/HostXErrorHandler.h"

// Xlib's headers define names (KeyPress, None, Bool) that clash with JUCE's, so they stay here.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void installHostXErrorHandler()
{
    XSetErrorHandler (ignoreXError);
}
