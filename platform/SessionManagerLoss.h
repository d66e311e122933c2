#pragma once

// The desktop's session manager is the session: the log-on ends when it ends, and at some log-offs it
// goes before the programs it was to end. The toolkit's session management then finds its connection
// broken, and the library it speaks through answers that with exit code 1 and allows no way back into
// the event loop. The program ends instead as when its display goes away: at once, with exit code 0.
void WatchSessionManagerLoss();
