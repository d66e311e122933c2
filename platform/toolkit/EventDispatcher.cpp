/*
 * Sets an environment variable; Qt checks only that it is non-empty.
 */
#include "platform/toolkit/EventDispatcher.h"

#include <QByteArray>
#include <QtGlobal>

void ChooseOwnEventDispatcher()
{
    qputenv("QT_NO_GLIB", "1");
}
