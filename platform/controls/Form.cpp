#include "platform/controls/Form.h"

#include "platform/controls/internal/ButtonKeys.h"
#include "platform/toolkit/WaylandTeardown.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QWindow>

TForm::TForm(QWidget* parent)
    : QWidget(parent)
{
}

void TForm::Loaded()
{
    ApplyPixelFonts();
    FitLabels();
    for (QPushButton* button : findChildren<QPushButton*>())
        PressOnEnter(*button);

    // The controls move onto a scrolling client area. It is created inside this window, so moving
    // them never leaves the window and their tab order stays as the definition set it.
    const QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("ClientScroller"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    content_ = new QWidget(scrollArea_);
    content_->setObjectName(QStringLiteral("ClientArea"));
    QRect extent;
    for (QWidget* control : controls) {
        control->setParent(content_);
        extent |= control->geometry();
    }
    // The client area scrolls once it is smaller than the controls' right and bottom edges.
    content_->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
    scrollArea_->setWidget(content_);
    for (QWidget* control : controls)
        control->show();

    outerSize_ = size();
    move(property("framePosition").toPoint());
    resize(outerSize_); // the client gets the outer size until the frame is known
    scrollArea_->setGeometry(rect());
}

void TForm::ApplyPixelFonts()
{
    // A definition stores fonts in points; "fontPixelSize" carries the size in pixels it really means.
    QList<QWidget*> widgets{this};
    widgets += findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QVariant pixels = widget->property("fontPixelSize");
        if (!pixels.isValid())
            continue;
        QFont font = widget->font();
        font.setPixelSize(pixels.toInt());
        widget->setFont(font);
    }
}

void TForm::FitLabels()
{
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setAutoFillBackground(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(false);
        label->resize(label->sizeHint());
    }
}

void TForm::ApplyOuterSize()
{
    // The frame's size is known only once the window is framed, which may wait for its first exposure:
    // by the window manager on X11, by the toolkit's own decoration on Wayland. From then on the outer
    // size is the stored one. Without a window manager, or with a compositor's frame, the frame is empty.
    if (outerSizeApplied_ || !windowHandle() || !isVisible())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull() && !windowHandle()->isExposed())
        return;
    outerSizeApplied_ = true;
    const QSize client = outerSize_ - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    if (client != size())
        resize(client);
    move(property("framePosition").toPoint());
}

bool TForm::event(QEvent* event)
{
    if (event->type() == QEvent::Close && isWindow() && EndLoopInsteadOfWaylandClose()) {
        event->ignore(); // not hidden: the loop's end ends the program
        return true;
    }
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::UpdateRequest:
        ApplyOuterSize();
        break;
    default:
        break;
    }
    return handled;
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (scrollArea_)
        scrollArea_->setGeometry(rect());
}
