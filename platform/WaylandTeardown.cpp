/*
 * Ends a Wayland process without running destructors; elsewhere simply returns.
 */
#include "WaylandTeardown.h"

#include "ErrorBox.h"
#include "UiHandOver.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

void EndBeforeWaylandTeardown()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    UiHandOver::Instance().Close();
    EndUnhandledErrorBoxes();
    // _Exit may drop buffered output, so flush first.
    std::fflush(nullptr);
    std::_Exit(0);
}
