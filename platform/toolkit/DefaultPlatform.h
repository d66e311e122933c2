#pragma once

// The toolkit's platform on a Wayland session. On Wayland no client may place its window, so the stored
// position would be the compositor's to choose; under GNOME the window would also wear the toolkit's own
// decoration instead of the desktop's title bar. Where the session offers an X server (XWayland) beside
// it, the window goes there, placed and framed as stored; without one, or when the X server cannot be
// reached, it goes onto Wayland. QT_QPA_PLATFORM, where set, stays the user's choice.
// Qt 6.4 picks Wayland first on such a session. It can go when the toolkit can place a window and have
// the desktop frame it on Wayland (tst_wayland's rows of the default platform then hold on Wayland).
void ChooseDefaultPlatform();
