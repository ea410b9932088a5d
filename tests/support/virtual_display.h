#pragma once

namespace quillon::testing
{
/** Makes the window-manager atoms exist on the X display of $DISPLAY (the virtual display of the tests runs
    no window manager). A plug-in's framework looks them up without creating them and installs no X error
    handler of its own, so on a display without them its first window property query fails and ends the
    process. The connection stays open for the life of the process, since the server forgets its atoms when
    its last client leaves. False without a display. */
bool registerWindowManagerAtoms();

/** Makes an X error a line on standard error instead of the end of the process, as the framework's standalone
    program does for itself. Outside one (a test program, a plug-in) the framework installs no handler, and the
    tests' windows share one display: a window of another test program can vanish while the framework looks
    through the display's windows, and Xlib's default handler then ends the test program. */
void reportXErrorsWithoutEndingTheProcess();
} // namespace quillon::testing
