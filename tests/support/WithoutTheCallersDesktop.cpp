/*
 * Copies the process's environment and removes each variable whose name starts with a listed
 * prefix; keys() returns a separate list, so removing is harmless.
 */
#include "WithoutTheCallersDesktop.h"

#include <QRegularExpression>

QProcessEnvironment WithoutTheCallersDesktop()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QRegularExpression desktop(QStringLiteral("^(QT_|XDG_|DBUS_|AT_SPI_|WAYLAND_|SESSION_MANAGER|XAUTHORITY|DISPLAY)"));
    for (const QString& name : environment.keys())
        if (desktop.match(name).hasMatch())
            environment.remove(name);
    return environment;
}
