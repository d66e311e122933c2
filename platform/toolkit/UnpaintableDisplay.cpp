/*
 * Compares the primary screen's depth with the least one Qt can paint on and, when it is lower,
 * ends the program through the error report.
 */
#include "platform/toolkit/UnpaintableDisplay.h"

#include "platform/fatal/FatalError.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

constexpr int LeastPaintableDepth = 15; // the toolkit's image formats start at 15 bits (RGB555)

} // namespace

void RefuseUnpaintableDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QScreen* const screen = QGuiApplication::primaryScreen();
    // A depth of 15 passes and 8 is reported; without a screen there is no depth to judge.
    if (!screen || screen->depth() >= LeastPaintableDepth)
        return;
    ReportUnhandledError(
        ErrorDescription{QStringLiteral("EPlatformError"),
                         QStringLiteral("The display has %1 bits a pixel; the toolkit paints on no fewer than %2")
                             .arg(screen->depth())
                             .arg(LeastPaintableDepth)},
        __builtin_return_address(0));
}
