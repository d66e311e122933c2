#pragma once

// Qt 6.4 aborts on a fatal message, as when no display can be opened; it runs on past a thread of its
// own that the system refused, into a hang or a window that never answers; and when the display goes
// away under the program it warns and calls exit(1). The handler installed here reports the first two
// as the program's errors (EPlatformError: the report on standard error, exit code 1) and ends the
// session at the third (exit code 0). Every other message goes on to the handler there was before.
// It can go when the toolkit reports these itself: an error the program can catch where it opens the
// display or starts a thread, and a signal of its own when the display goes.
void InstallToolkitMessageHandler();
