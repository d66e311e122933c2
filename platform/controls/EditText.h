#pragma once

class QLineEdit;
class QString;

// Sets a box's text only when it differs, so an unchanged box keeps its caret, selection and undo
// history and sends no change notification.
void SetEditText(QLineEdit& box, const QString& text);
