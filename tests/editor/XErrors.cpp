/*
 * Installs, once per process, an Xlib error handler that ignores every X error.
 */
#include "tests/editor/XErrors.h"

#include <X11/Xlib.h>

void ignoreXErrors()
{
    static const bool installed = [] {
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    (void) installed;
}
