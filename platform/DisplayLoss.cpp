#include "DisplayLoss.h"

#include "UiHandOver.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

bool TellsOfLostDisplay(const QString& message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection broke"));
}

void EndWithLostDisplay()
{
    UiHandOver::Instance().Close();
    std::fflush(nullptr);
    std::_Exit(0);
}
