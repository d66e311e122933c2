// Preloaded into the real program: building the main window fails as when no memory is left, at the
// moment the window sets its icon. The "Application Error" box that follows is described on standard
// output and answered (MessageBoxAnswer.h), since nobody is there to answer it.

#include "MessageBoxAnswer.h"

#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <new>
#include <utility>

// Takes the place of the toolkit's own for calls from the program; the toolkit's calls among its own
// functions are bound inside its library and do not come here.
void QWidget::setWindowIcon(const QIcon& icon)
{
    static bool failed = false;
    if (!std::exchange(failed, true)) {
        auto* answerer = new QTimer(QCoreApplication::instance());
        QObject::connect(answerer, &QTimer::timeout, [] { AnswerOpenMessageBox(); });
        answerer->start(10);
        throw std::bad_alloc();
    }
    using Original = void (*)(QWidget*, const QIcon&);
    static const auto original = reinterpret_cast<Original>(dlsym(RTLD_NEXT, "_ZN7QWidget13setWindowIconERK5QIcon"));
    original(this, icon);
}
