#pragma once

// The toolkit's own event dispatcher in every thread, in place of GLib's. GLib's ends the process with
// a trap when it cannot get the descriptor it wakes a thread with (a low descriptor limit); the
// toolkit's own reports that as a fatal message, which the program turns into its error report. Before
// the application object is made.
void ChooseOwnEventDispatcher();
