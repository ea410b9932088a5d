#include "support/virtual_display.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace quillon::testing
{
bool registerWindowManagerAtoms()
{
    // Kept open for the life of the process: the server forgets its atoms when its last client leaves.
    static Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const char* names[] = {"WM_PROTOCOLS", "WM_TAKE_FOCUS",       "WM_DELETE_WINDOW",  "WM_CHANGE_STATE",
                           "WM_STATE",     "_NET_WM_PING",        "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW",
                           "_NET_WM_PID",  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",     "_NET_WM_STATE_HIDDEN",
                           "_XEMBED",      "_XEMBED_INFO"};
    for (const char* name : names)
        XInternAtom(display, name, False);
    XSync(display, False);
    return true;
}

void reportXErrorsWithoutEndingTheProcess()
{
    // The handler is the process's, whichever connection the error comes from.
    XSetErrorHandler([](Display*, XErrorEvent* event)
                     {
                         std::fprintf(stderr, "X error %d for request %d on resource 0x%lx, ignored\n",
                                      static_cast<int>(event->error_code), static_cast<int>(event->request_code),
                                      static_cast<unsigned long>(event->resourceid));
                         return 0;
                     });
}
} // namespace quillon::testing
