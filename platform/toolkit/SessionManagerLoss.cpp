#include "platform/toolkit/SessionManagerLoss.h"

#include "platform/toolkit/internal/DisplayLoss.h"

#include <X11/ICE/ICElib.h>

namespace {

// The library's handler must not return: the connection is left unusable, and the toolkit would be
// woken for it again and again.
void EndWithTheSessionManager(IceConn)
{
    EndWithLostSession();
}

} // namespace

void WatchSessionManagerLoss()
{
    IceSetIOErrorHandler(&EndWithTheSessionManager);
}
