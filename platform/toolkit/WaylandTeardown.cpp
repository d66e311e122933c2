/*
 * Two steps of one shutdown: the last window's close only ends the event loop, then the process
 * exits without running destructors.
 */
#include "platform/toolkit/WaylandTeardown.h"

#include "platform/fatal/FatalError.h"
#include "platform/threads/UiHandOver.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

void EndBeforeWaylandTeardown()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    UiHandOver::Instance().Close();
    EndUnhandledErrorBoxes();
    // _Exit writes out no stdio buffers, so they are flushed first.
    std::fflush(nullptr);
    std::_Exit(0);
}

bool EndLoopInsteadOfWaylandClose()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland") || !QGuiApplication::quitOnLastWindowClosed())
        return false;
    int shown = 0;
    for (const QWindow* window : QGuiApplication::topLevelWindows())
        shown += window->isVisible() ? 1 : 0;
    // The closing window counts itself, so 2 means another stays.
    if (shown > 1)
        return false;
    QCoreApplication::quit();
    return true;
}
