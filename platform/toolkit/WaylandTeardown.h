#pragma once

// Qt 6.4's Wayland client races its own event thread when a window is torn down: it hung, waiting for a
// read the UI thread had begun (one close in five during a run), and it aborted in wl_proxy_unref (one
// close in some seventy under the address sanitizer). On Wayland the program therefore ends, with exit
// code 0, once no worker's call can reach the window any more, and leaves the window and the connection
// to the compositor, which frees them with the process. Elsewhere this returns at once.
// It can go when closes during runs on weston and mutter (tst_wayland) neither hang nor abort with it
// taken out, under the sanitizers too.
void EndBeforeWaylandTeardown();

// The window's close tears its surface down as it hides the window, which raced the same way (an abort
// in wl_proxy_unref at a close under the thread sanitizer on mutter). On Wayland, when this is the last
// window shown, the close therefore ends the event loop instead, and the window stays until the process
// ends just after; true when it did. Elsewhere, or with another window shown, it returns false and the
// window closes as usual.
bool EndLoopInsteadOfWaylandClose();
