// Preloaded into the real program, so that a test can follow and steer it from outside, with no person
// at the window. Steered by the test's environment, which the program itself never reads:
//
//   ZENTHORAL_PROBE_LOG           a file that gets a line for each event:
//                                   RESULT <Thread1Result> <Thread2Result> <Thread3Result> <Thread4Result> <ProcTime>
//                                   BOX <title>|<text>|modal=<n>|icon=<w>x<h>   a message box, answered at once
//                                   LOOP                                        the event loop is entered
//                                   PRESSED                                     StartButton was pressed
//                                   WINDOW <title>|<ltr|rtl>|<style>|<pixel ratio>|<width>x<height>|<font px>
//                                                                               the main window once shown, its
//                                                                               title as the system window has it
//                                   PLATFORM <name>|<left>,<top>,<right>,<bottom>  with it: the toolkit's platform
//                                                                               and the frame's margins it knows of
//                                   FOCUS <name>                                the focus moved to that control
//                                   TEXT <name>|<text>                          a box or the memo changed (line
//                                                                               breaks written as \n)
//                                   CLICKED                                     StartButton was pressed
//                                   PASTING                                     Ctrl+V goes to the memo
//                                   PASTED <characters>                         the paste is done; the memo holds that many
//                                   HOLDING                                     the UI thread is held from now on
//   ZENTHORAL_PROBE_RUN           set: press StartButton once the loop runs; close the window once every
//                                 box and ProcTime are written
//   ZENTHORAL_PROBE_WATCH         set: FOCUS, TEXT and CLICKED lines, for a test whose keys come from outside
//                                 where no tool outside can read the window
//   ZENTHORAL_PROBE_WORKER_ERROR  set: a worker's result text cannot be made, as when no memory is left
//   ZENTHORAL_PROBE_KEEP_BOXES    set: a message box is described once, and left open
//   ZENTHORAL_PROBE_NO_WINDOW_IMAGE  set: no window gets an image to paint on, as when no memory is left
//                                 for one; the driver then also puts the focus in the memo and a box, whose
//                                 carets are drawn
//   ZENTHORAL_PROBE_SIGNAL        <signal>@<moment>: the program sends itself the signal at that moment of
//                                 its start: "toolkit" (before the toolkit starts), "window" (while the
//                                 main window is built) or "loop" (just before the event loop)
//   ZENTHORAL_PROBE_PASTE         set: once the window is shown, the memo gets the focus, its caret goes
//                                 to the end and Ctrl+V is pressed in it, which pastes the clipboard
//   ZENTHORAL_PROBE_HOLD          "wait", "spin" or "xlib": once the window is shown, the UI thread never
//                                 comes back to the event loop, blocked in a wait, computing, or asking the
//                                 X server through Xlib every millisecond, so that Xlib is first to meet a
//                                 connection that breaks, where the toolkit's own reading of the
//                                 connection is otherwise first
//   ZENTHORAL_PROBE_PRESSES       <n>: press StartButton n times once the window is shown, then leave it be;
//                                 the log gets PRESSED <the program's threads before the presses>
//
// The log also gets CLOSE when the main window is asked to close, from whatever side.
//
// The program's calls into the toolkit are bound by name when it starts, so the definitions below take
// their place; the toolkit's calls among its own functions are bound inside its library and never come here.

#include "MessageBoxAnswer.h"
#include "ProcThreads.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QImage>
#include <QIcon>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#undef KeyPress // X's event names, which would hide the toolkit's
#undef KeyRelease

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace {

// The original of a function that a definition here takes the place of.
template <class Function>
Function Original(const char* symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

// The log stays clear of descriptors 0 to 2, which the test may have closed for the program to find so.
std::FILE* Log()
{
    static std::FILE* const log = []() -> std::FILE* {
        const char* path = std::getenv("ZENTHORAL_PROBE_LOG");
        const int opened = path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
        if (opened < 0)
            return nullptr;
        const int high = fcntl(opened, F_DUPFD_CLOEXEC, 100);
        close(opened);
        return high < 0 ? nullptr : fdopen(high, "a");
    }();
    return log;
}

void Note(const char* line)
{
    if (std::FILE* log = Log()) {
        std::fprintf(log, "%s\n", line);
        std::fflush(log);
    }
}

void SignalAt(const char* moment)
{
    const char* asked = std::getenv("ZENTHORAL_PROBE_SIGNAL");
    const char* at = asked ? std::strchr(asked, '@') : nullptr;
    if (at && std::strcmp(at + 1, moment) == 0)
        raise(std::atoi(asked));
}

QString BoxText(QWidget* window, const char* name)
{
    auto* box = window->findChild<QLineEdit*>(QString::fromLatin1(name));
    return box ? box->text() : QString();
}

// Notes each request to close the main window.
class CloseWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            Note("CLOSE");
        return QObject::eventFilter(watched, event);
    }
};

void DescribeWindow(QWidget* window)
{
    window->installEventFilter(new CloseWatch(window));
    const QString line = QStringLiteral("WINDOW %1|%2|%3|%4|%5x%6|%7")
                             .arg(window->windowHandle() ? window->windowHandle()->title() : window->windowTitle(),
                                  window->layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"),
                                  window->style()->name())
                             .arg(window->devicePixelRatioF())
                             .arg(window->width())
                             .arg(window->height())
                             .arg(window->font().pixelSize());
    Note(qPrintable(line));
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    Note(qPrintable(QStringLiteral("PLATFORM %1|%2,%3,%4,%5")
                        .arg(QGuiApplication::platformName())
                        .arg(frame.left())
                        .arg(frame.top())
                        .arg(frame.right())
                        .arg(frame.bottom())));
}

void NoteText(const QString& name, QString text)
{
    Note(qPrintable(QStringLiteral("TEXT %1|%2").arg(name, text.replace(QLatin1Char('\n'), QLatin1String("\\n")))));
}

void WatchTheWindow(QWidget* window)
{
    QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) {
        if (now)
            Note(qPrintable(QStringLiteral("FOCUS ") + now->objectName()));
    });
    if (QWidget* focused = QApplication::focusWidget())
        Note(qPrintable(QStringLiteral("FOCUS ") + focused->objectName()));
    for (auto* box : window->findChildren<QLineEdit*>())
        QObject::connect(box, &QLineEdit::textChanged, [box](const QString& text) { NoteText(box->objectName(), text); });
    for (auto* memo : window->findChildren<QPlainTextEdit*>())
        QObject::connect(memo, &QPlainTextEdit::textChanged, [memo] { NoteText(memo->objectName(), memo->toPlainText()); });
    if (auto* button = window->findChild<QPushButton*>(QStringLiteral("StartButton")))
        QObject::connect(button, &QPushButton::clicked, [] { Note("CLICKED"); });
}

// Presses Ctrl+V at the end of the memo, as a user would, and tells how much the memo then holds.
void PasteIntoTheMemo(QWidget* window)
{
    auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    memo->setFocus(Qt::MouseFocusReason);
    memo->moveCursor(QTextCursor::End);
    Note("PASTING");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCoreApplication::sendEvent(memo, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCoreApplication::sendEvent(memo, &release);
    Note(qPrintable(QStringLiteral("PASTED %1").arg(memo->document()->characterCount() - 1)));
}

// Keeps the UI thread from its event loop for good, as a stalled toolkit or a hung display would.
[[noreturn]] void HoldTheUiThread(const char* how)
{
    Note("HOLDING");
    if (std::strcmp(how, "xlib") == 0) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11) {
            Note("NO-XLIB"); // not on X: the test sees the line, and the program left as it is
            for (;;)
                pause();
        }
        Display* display = x11->display();
        for (;;) {
            XSync(display, False); // on a broken connection Xlib's error handler runs, and never returns
            usleep(1000);
        }
    }
    static volatile bool spinning = std::strcmp(how, "spin") == 0; // read afresh each turn, so the loop stays
    while (spinning) {
    }
    for (;;)
        pause(); // a signal's handler runs, and the wait goes on
}

// Describes the main window once shown, presses StartButton, then waits for every box; answers message
// boxes all along.
void DriveTheWindow()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [described = false, pressed = false]() mutable {
        if (!std::getenv("ZENTHORAL_PROBE_KEEP_BOXES"))
            AnswerOpenMessageBox(Log() ? Log() : stdout);
        else if (static QWidget* described = nullptr; QApplication::activeModalWidget() != described)
            described = DescribeOpenMessageBox(Log() ? Log() : stdout);
        if (!described) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->findChild<QPushButton*>(QStringLiteral("StartButton")) && window->isVisible()) {
                    DescribeWindow(window);
                    if (std::getenv("ZENTHORAL_PROBE_WATCH"))
                        WatchTheWindow(window);
                    described = true;
                    if (std::getenv("ZENTHORAL_PROBE_PASTE"))
                        PasteIntoTheMemo(window);
                    if (const char* how = std::getenv("ZENTHORAL_PROBE_HOLD"))
                        HoldTheUiThread(how);
                }
        }
        if (const char* presses = std::getenv("ZENTHORAL_PROBE_PRESSES")) {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* button = window->findChild<QPushButton*>(QStringLiteral("StartButton"));
                    button && window->isVisible() && !std::exchange(pressed, true)) {
                    const QByteArray threads = QByteArray::number(ThreadCount(getpid()));
                    for (int i = std::atoi(presses); i > 0; --i)
                        button->click();
                    Note(("PRESSED " + threads).constData());
                }
            return;
        }
        if (!std::getenv("ZENTHORAL_PROBE_RUN"))
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* button = window->findChild<QPushButton*>(QStringLiteral("StartButton"));
            if (!button || !window->isVisible())
                continue;
            if (!std::exchange(pressed, true)) {
                if (std::getenv("ZENTHORAL_PROBE_NO_WINDOW_IMAGE")) {
                    window->findChild<QWidget*>(QStringLiteral("Memo1"))->setFocus(Qt::OtherFocusReason);
                    window->findChild<QWidget*>(QStringLiteral("Thread1Result"))->setFocus(Qt::OtherFocusReason);
                }
                button->click();
                Note("PRESSED");
                return;
            }
            QStringList shown;
            for (const char* name : {"Thread1Result", "Thread2Result", "Thread3Result", "Thread4Result", "ProcTime"})
                shown << BoxText(window, name);
            if (shown.contains(QString()) || shown.last() == QStringLiteral("ProcTime"))
                return;
            Note(qPrintable(QStringLiteral("RESULT ") + shown.join(QLatin1Char(' '))));
            window->close();
        }
    });
    timer->start(10);
}

} // namespace

// The image a window's widgets paint on; the toolkit's widgets ask for it across its libraries.
QPaintDevice* QBackingStore::paintDevice()
{
    static const auto original = Original<QPaintDevice* (*)(QBackingStore*)>("_ZN13QBackingStore11paintDeviceEv");
    static QImage none;
    return std::getenv("ZENTHORAL_PROBE_NO_WINDOW_IMAGE") ? &none : original(this);
}

// QApplication::QApplication(int&, char**, int), as the application object's constructor calls it.
extern "C" void _ZN12QApplicationC2ERiPPci(void* self, int& argc, char** argv, int flags)
{
    SignalAt("toolkit");
    static const auto original = Original<void (*)(void*, int&, char**, int)>("_ZN12QApplicationC2ERiPPci");
    original(self, argc, argv, flags);
}

// The main window sets its icon while it is being built.
void QWidget::setWindowIcon(const QIcon& icon)
{
    SignalAt("window");
    static const auto original = Original<void (*)(QWidget*, const QIcon&)>("_ZN7QWidget13setWindowIconERK5QIcon");
    original(this, icon);
}

// QApplication::exec().
extern "C" int _ZN12QApplication4execEv()
{
    SignalAt("loop");
    Note("LOOP");
    DriveTheWindow();
    static const auto original = Original<int (*)()>("_ZN12QApplication4execEv");
    return original();
}

// A worker turns its sum into text after its loop; the UI thread does so for ProcTime.
QString QString::number(int value, int base)
{
    if (std::getenv("ZENTHORAL_PROBE_WORKER_ERROR") && QThread::currentThread() != QCoreApplication::instance()->thread())
        throw std::bad_alloc();
    static const auto original = Original<QString (*)(int, int)>("_ZN7QString6numberEii");
    return original(value, base);
}
