#include "DisplayLoss.h"

#include "UiHandOver.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

bool TellsOfLostDisplay(const QString& message)
{
    // Error 1 is the connection's stream failing, the server gone; the others (no memory, a malformed
    // reply) are failures of the program's own, which end it with the toolkit's exit code 1.
    return message.startsWith(QLatin1String("The X11 connection broke (error 1)"))
        || message.startsWith(QLatin1String("The Wayland connection broke"));
}

void EndWithLostSession()
{
    UiHandOver::Instance().Close();
    std::fflush(nullptr);
    std::_Exit(0);
}
