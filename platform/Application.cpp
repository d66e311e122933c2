#include "Application.h"

#include "FatalError.h"
#include "FloatingPointMode.h"
#include "UiHandOver.h"

#include <QFont>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStyleFactory>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<TApplication::ErrorPresenter> CurrentPresenter{nullptr};

int SignalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const int savedErrno = errno; // the signal may land on any thread, in the middle of anything
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1); // never blocks
    errno = savedErrno;
}

QtMessageHandler ToolkitMessageHandler = nullptr;

// The toolkit aborts on a fatal message, as when no display can be opened; report it as an error instead.
void ReportFatalToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (ToolkitMessageHandler)
            ToolkitMessageHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
        return;
    }
    ReportUnhandledError(ErrorDescription{QStringLiteral("EPlatformError"), message.trimmed()},
                         __builtin_return_address(0));
}

void ShowErrorBox(const QString& title, const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), title, message);
}

} // namespace

void TApplication::PrepareEnvironment()
{
    PrepareUnhandledErrorReport();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    SetUiThreadFloatingPointMode();
    // The window names the classic Windows faces; Liberation Sans has their metrics.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    ToolkitMessageHandler = qInstallMessageHandler(ReportFatalToolkitMessage);
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // The taskbar finds the desktop entry and its icon by these, however the program was started.
    setApplicationName(QStringLiteral("zenthoral"));
    setDesktopFileName(QStringLiteral("org.zenthoral.zenthoral"));
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    UiHandOver::Instance().Open();
    ServeUnhandledErrorBoxes();
    WatchTerminationSignals();
}

TApplication::~TApplication()
{
    Shutdown();
}

QString TApplication::Title()
{
    const QString name = ModuleName().section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

int TApplication::Run()
{
    if (mainForm_)
        mainForm_->show();
    exec();
    Shutdown();
    return 0;
}

void TApplication::Shutdown()
{
    UiHandOver::Instance().Close(); // from here no worker's call reaches the window
    EndUnhandledErrorBoxes();       // a worker's report under way ends the program here, with exit code 1
    if (mainForm_)
        destroyMainForm_(std::exchange(mainForm_, nullptr));
}

void TApplication::AdoptIcon(const QWidget& mainForm)
{
    if (windowIcon().isNull())
        setWindowIcon(mainForm.windowIcon());
}

void TApplication::WatchTerminationSignals()
{
    if (SignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(SignalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return true;
    }
}

TApplication::ErrorPresenter TApplication::SetErrorPresenter(ErrorPresenter presenter)
{
    return CurrentPresenter.exchange(presenter);
}

void TApplication::ShowException(const std::exception_ptr& error)
{
    const ErrorDescription description = DescribeError(error);
    const ErrorPresenter presenter = CurrentPresenter.load();
    (presenter ? presenter : &ShowErrorBox)(Title(), WithFullStop(description.message));
}
