#pragma once

class QString;

// A display connection that breaks under a running program means the session is over: the display
// server goes first at many a log-off. The program then ends as at any end of the session, with exit
// code 0, instead of the toolkit's exit code 1. Nothing can be shown any more, and the window cannot
// be destroyed without its display, so the end is immediate: the hand-over is closed, so that no
// worker's call is ever served, and the process ends without destroying anything.

// True for the toolkit's word that the connection to the X server or the Wayland compositor broke.
bool TellsOfLostDisplay(const QString& message);

[[noreturn]] void EndWithLostSession();
