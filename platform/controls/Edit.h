#pragma once

#include <QBasicTimer>
#include <QLineEdit>

// A single-line box as the window's boxes behave, where the toolkit's own differs:
// - Read-only refuses the user's changes and nothing else: the box still draws its blinking caret while
//   it has the focus, as the others do (the toolkit draws none in a read-only box).
// - The selection is hidden while the box lacks the focus (another control has it, or the window is
//   inactive) and kept: when the focus comes back by other means than the keyboard, which selects the
//   whole text anyway, the selection is there again. A write of the program's drops it.
//
// It adds no signals or slots, so it has no meta-object of its own: to the toolkit it is a QLineEdit.
class TEdit : public QLineEdit {
public:
    explicit TEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Selection {
        int start = -1; // -1: none kept
        int length = 0;
        bool caretAtStart = false;
    };

    void ShowCaret(bool shown);

    Selection kept_;
    QBasicTimer blink_;
    bool caretShown_ = false;
};
