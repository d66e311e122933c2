#include "platform/controls/Memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <algorithm>

namespace {

// Whether the text has a stretch longer than the bound with no line-break opportunity in it.
bool HasLongRun(const QString& text)
{
    if (text.size() <= TMemo::LongestWrappedRun)
        return false;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    for (qsizetype next = breaks.toNextBoundary(); next >= 0; next = breaks.toNextBoundary()) {
        if (next - last > TMemo::LongestWrappedRun)
            return true;
        last = next;
    }
    return false;
}

bool DocumentHasLongRun(const QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (HasLongRun(block.text()))
            return true;
    return false;
}

} // namespace

TMemo::TMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { FollowChange(position, removed, added); });
}

int TMemo::Room() const
{
    const QTextCursor cursor = textCursor();
    const int held = document()->characterCount() - 1; // the document counts a closing paragraph mark
    return std::max(0, MaxLength - held + (cursor.selectionEnd() - cursor.selectionStart()));
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

void TMemo::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText())
        return;
    const QString text = source->text();
    const int room = Room();
    if (text.size() <= room) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData fitting;
    fitting.setText(text.left(room));
    QPlainTextEdit::insertFromMimeData(&fitting);
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    // A key that types is refused when nothing is left to replace; a line break counts as one character.
    const bool types = !event->text().isEmpty() && event->text().at(0).isPrint();
    const bool breaksLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if ((types || breaksLine) && Room() == 0 && !(event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::FollowChange(int position, int removed, int added)
{
    if (wordWrapMode() != QTextOption::WrapAnywhere) {
        // Only the paragraphs the change touched can have gained a long run.
        const QTextBlock last = document()->findBlock(position + added);
        for (QTextBlock block = document()->findBlock(position); block.isValid() && added > 0; block = block.next()) {
            if (HasLongRun(block.text())) {
                ChooseWrap(true);
                return;
            }
            if (block == last)
                break;
        }
    } else if (removed > 0 && !DocumentHasLongRun(*document())) {
        ChooseWrap(false); // the last long run may have gone: only a removal looks at the whole text again
    }
}

void TMemo::ChooseWrap(bool longRunSeen)
{
    setWordWrapMode(longRunSeen ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}
