#pragma once

// The desktop's session manager is the session: the log-on ends when it ends, and at some log-offs it
// goes before the programs it was to end. The toolkit's session management then finds its connection
// broken, and the library it speaks through answers that with exit code 1 and allows no way back into
// the event loop. The program ends instead as when its display goes away: at once, with exit code 0.
// A workaround of Qt 6.4's session management on libICE; it can go when the toolkit handles a broken
// connection to the session manager itself (tst_sessionend passes with it taken out).
void WatchSessionManagerLoss();
