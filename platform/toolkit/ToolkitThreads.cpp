#include "platform/toolkit/ToolkitThreads.h"

#include <QDBusConnection>
#include <QLoggingCategory>
#include <QString>

void StartToolkitDBusThread()
{
    // Logging rules can silence critical messages, but this one must reach the message handler:
    // missed, it leaves the toolkit waiting for ever.
    QLoggingCategory* const messages = QLoggingCategory::defaultCategory();
    const bool shown = messages->isCriticalEnabled();
    messages->setEnabled(QtCriticalMsg, true);
    // Looking a connection up by name brings up the toolkit's connection manager, whose thread starts
    // at once; nothing connects to a bus.
    [[maybe_unused]] const QDBusConnection none(QStringLiteral("zenthoral-no-connection"));
    messages->setEnabled(QtCriticalMsg, shown);
}
