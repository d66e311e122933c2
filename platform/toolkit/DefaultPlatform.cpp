/*
 * Sets a variable that Qt reads while the application object is constructed, so a later call
 * changes nothing.
 */
#include "platform/toolkit/DefaultPlatform.h"

#include <QByteArray>
#include <QtGlobal>

void ChooseDefaultPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    // The toolkit tries each in turn.
    qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}
