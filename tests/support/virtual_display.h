#pragma once

namespace quillon::testing
{
/** Makes the window-manager atoms exist on the X display of $DISPLAY (the virtual display of the tests runs
    no window manager). A plug-in's framework looks them up without creating them and installs no X error
    handler of its own, so on a display without them its first window property query fails and ends the
    process. The connection stays open for the life of the process, since the server forgets its atoms when
    its last client leaves. False without a display. */
bool registerWindowManagerAtoms();
} // namespace quillon::testing
