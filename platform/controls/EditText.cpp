/*
 * Guards QLineEdit::setText, which resets undo history even for equal text.
 */
#include "platform/controls/EditText.h"

#include <QLineEdit>

void SetEditText(QLineEdit& box, const QString& text)
{
    if (box.text() != text)
        box.setText(text);
}
