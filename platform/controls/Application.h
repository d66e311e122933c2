#pragma once

#include <QApplication>

#include <exception>

#include <new>

// The application object: runs the event loop in the UI thread and owns the main window.
//
// An error that escapes an event handler is shown in an error box and the loop goes on. When the loop
// ends (the main window closed; the session's end, told by the desktop's session manager, which the
// program agrees to when asked beforehand; or SIGTERM, SIGINT or SIGHUP), the hand-over to the UI
// thread is closed, the main window is destroyed, not closed first, and Run returns 0; nothing waits
// for workers. On Wayland the process ends with exit code 0 once the hand-over is closed, before the
// window's teardown, which the toolkit there does not survive reliably.
// A worker's unhandled error that is being reported by then ends the program with exit code 1 instead.
class TApplication : public QApplication {
    Q_OBJECT

public:
    // Settles what must be settled before the toolkit starts: pixels as stored whatever the screen's
    // density, the UI thread's floating-point mode, font substitutions, the last-resort error report,
    // and a clean report instead of an abort when no display can be opened, or of a hang when the system
    // refuses the toolkit a thread.
    static void PrepareEnvironment();

    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The start-up hook; the program installs none.
    void Initialize() {}

    // Creates the main window. reference points at it before its constructor runs, as code in the
    // constructor may reach the window through it; it is never cleared. The main window's icon becomes
    // the program's, so its other windows (the error boxes) carry it too.
    template <class Form>
    void CreateForm(Form*& reference);

    // Shows the main window and runs the event loop; then shuts down. Returns the exit code.
    int Run();

    // The program file's name cut at its first full stop, every letter after the first in lower case;
    // the error box's title.
    static QString Title();

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box for an error that escaped an event handler. Tests replace the presenter
    // to answer it without a modal loop.
    using ErrorPresenter = void (*)(const QString& title, const QString& message);
    static ErrorPresenter SetErrorPresenter(ErrorPresenter presenter);
    static void ShowException(const std::exception_ptr& error);

protected:
    bool event(QEvent* event) override;

private:
    void WatchTerminationSignals();
    void AdoptIcon(const QWidget& mainForm);
    void Shutdown();

    QWidget* mainForm_ = nullptr;
    void (*destroyMainForm_)(QWidget*) = nullptr;
};

template <class Form>
void TApplication::CreateForm(Form*& reference)
{
    void* storage = ::operator new(sizeof(Form));
    reference = static_cast<Form*>(storage);
    try {
        reference = new (storage) Form();
    } catch (...) {
        ::operator delete(storage);
        throw;
    }
    mainForm_ = reference;
    AdoptIcon(*reference);
    destroyMainForm_ = [](QWidget* form) {
        auto* const object = static_cast<Form*>(form); // the storage starts at the Form, not its QWidget
        object->~Form();
        ::operator delete(object);
    };
}
