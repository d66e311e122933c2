#pragma once

// The toolkit's own threads: the reader of the X connection, the one thread that serves every D-Bus
// connection, the workers of its thread pool. The toolkit never checks that such a thread started.
// A refused one is told only by a critical message from QThread::start, and the toolkit then runs on
// without the thread, or waits for it for ever: every D-Bus call blocks until the D-Bus thread has
// served it, and the first comes from the accessibility bridge while the main window is being built.

// Starts the toolkit's D-Bus thread now, before the toolkit needs it (the accessibility bridge, an input
// method, a platform theme). A refusal is then told before the application object exists, while the
// error report writes to standard error alone: an error box would wake the accessibility bridge, whose
// first D-Bus call would wait for the missing thread for ever. A workaround of Qt 6.4's; it can go when
// the toolkit checks that its threads started (tst_threadlimits passes with it taken out).
void StartToolkitDBusThread();
