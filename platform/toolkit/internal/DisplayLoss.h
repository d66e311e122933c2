#pragma once

#if !defined(ZENTHORAL_BUILDING_PLATFORM_TOOLKIT)
#error "internal to platform/toolkit"
#endif

// A display connection that breaks under a running program means the session is over: the display
// server goes first at many a log-off. Qt 6.4 answers it with exit code 1, as for an error; the program
// ends instead as at any end of the session, with exit code 0. Nothing can be shown any more, and the
// window cannot be destroyed without its display, so the end is immediate: the hand-over is closed, so
// that no worker's call is ever served, and the process ends without destroying anything. An unhandled
// error being reported by then, its box perhaps on the display that went, still ends the program with
// exit code 1. The workaround can go when the toolkit lets the program choose the exit code for a lost
// display (tst_displayloss passes with it taken out).
[[noreturn]] void EndWithLostSession();
