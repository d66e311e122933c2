#include "platform/controls/Edit.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QTimerEvent>

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { kept_ = {}; });
    // A caret that moves is shown at once, as the toolkit shows an editable box's.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        if (hasFocus())
            ShowCaret(true);
    });
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event); // entering by the keyboard selects the whole text
    const Qt::FocusReason reason = event->reason();
    const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                            || reason == Qt::ShortcutFocusReason;
    if (!byKeyboard && kept_.start >= 0) {
        if (kept_.caretAtStart)
            setSelection(kept_.start + kept_.length, -kept_.length);
        else
            setSelection(kept_.start, kept_.length);
    }
    kept_ = {};
    ShowCaret(true);
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    Selection selection;
    if (hasSelectedText()) {
        selection.start = selectionStart();
        selection.length = int(selectedText().size());
        selection.caretAtStart = cursorPosition() == selection.start;
    }
    QLineEdit::focusOutEvent(event); // drops the selection, unless only the window lost the focus
    const int caret = cursorPosition();
    deselect();
    setCursorPosition(caret);
    kept_ = selection;
    ShowCaret(false);
}

void TEdit::ShowCaret(bool shown)
{
    caretShown_ = shown;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (shown && isReadOnly() && flashTime >= 2)
        blink_.start(flashTime / 2, this);
    else
        blink_.stop();
    update();
}

void TEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != blink_.timerId()) {
        QLineEdit::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    update(cursorRect());
}

void TEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!isReadOnly() || !hasFocus() || !caretShown_ || hasSelectedText())
        return;
    // Where and how the toolkit draws an editable box's caret: one cursor width wide and as high as
    // the text line, inverting what lies under it, 5 pixels in from the left of cursorRect(), which
    // the toolkit widens on either side.
    const QRect around = cursorRect();
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    const QFontMetrics metrics(font());
    QPainter painter(this);
    if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(QRect(around.x() + 5, around.y(), width, metrics.ascent() + metrics.descent()), palette().text());
}
