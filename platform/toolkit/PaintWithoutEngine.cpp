#include "platform/toolkit/PaintWithoutEngine.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

bool SkipsPaintWithoutEngine(QObject* receiver, QEvent* event)
{
    // The receiver is looked at first: the hand-over's wake-ups are made by workers, and are left unread.
    if (!receiver->isWidgetType() || event->type() != QEvent::Paint)
        return false;
    QPainter painter(static_cast<QWidget*>(receiver));
    return !painter.isActive();
}
