/*
 * Makes a push button treat an unmodified Return or Enter press as a click, consuming the key and
 * letting other events through.
 */
#include "platform/controls/internal/ButtonKeys.h"

#include <QKeyEvent>
#include <QObject>
#include <QPushButton>

namespace {

class EnterPresses : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the keypad carries KeypadModifier, so that flag is masked out; Ctrl+Return,
        // say, still passes on to the button.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        static_cast<QPushButton*>(watched)->click();
        return true;
    }
};

} // namespace

void PressOnEnter(QPushButton& button)
{
    button.installEventFilter(new EnterPresses(&button));
}
