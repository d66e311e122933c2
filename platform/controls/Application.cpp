#include "platform/controls/Application.h"

#include "platform/fatal/FatalError.h"
#include "platform/process/TerminationSignals.h"
#include "platform/threads/FloatingPointMode.h"
#include "platform/threads/UiHandOver.h"
#include "platform/toolkit/DefaultPlatform.h"
#include "platform/toolkit/EventDispatcher.h"
#include "platform/toolkit/PaintWithoutEngine.h"
#include "platform/toolkit/SessionManagerLoss.h"
#include "platform/toolkit/ToolkitMessageHandler.h"
#include "platform/toolkit/ToolkitThreads.h"
#include "platform/toolkit/UnpaintableDisplay.h"
#include "platform/toolkit/WaylandTeardown.h"

#include <QFont>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStyleFactory>

#include <atomic>
#include <utility>

namespace {

std::atomic<TApplication::ErrorPresenter> CurrentPresenter{nullptr};

void ShowErrorBox(const QString& title, const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), title, message);
}

} // namespace

void TApplication::PrepareEnvironment()
{
    PrepareUnhandledErrorReport();
    // Pixels as stored: the toolkit's scaling is off, and no variable of the user's scales the window
    // either (those for a scale factor still apply with the scaling off).
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    for (const char* scaling :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_DEVICE_PIXEL_RATIO",
          "QT_USE_PHYSICAL_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_DPI_ADJUSTMENT_POLICY"})
        qunsetenv(scaling);
    ChooseDefaultPlatform();
    ChooseOwnEventDispatcher();
    SetUiThreadFloatingPointMode();
    // The window names the classic Windows faces; Liberation Sans has their metrics.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    InstallToolkitMessageHandler();
    WatchSessionManagerLoss();
    StartToolkitDBusThread();
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    RefuseUnpaintableDisplay();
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
    // A signal that came during start-up ends the program before the window is ever shown.
    if (!TerminationSignals::Pending()) {
        if (mainForm_)
            mainForm_->show();
        exec();
    }
    EndBeforeWaylandTeardown();
    Shutdown();
    return 0;
}

void TApplication::Shutdown()
{
    UiHandOver::Instance().Close(); // from here no worker's call reaches the window
    EndUnhandledErrorBoxes(); // a worker's report under way ends the program here, with exit code 1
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
    TerminationSignals::Install(); // the program has done so already; a test program may not have
    if (TerminationSignals::ReadDescriptor() < 0)
        return;
    auto* notifier = new QSocketNotifier(TerminationSignals::ReadDescriptor(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        TerminationSignals::Acknowledge();
        QCoreApplication::quit();
    });
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    if (SkipsPaintWithoutEngine(receiver, event))
        return true;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return true;
    }
}

bool TApplication::event(QEvent* event)
{
    // The request to end the loop, from the session's end, a termination signal or the last window's
    // close. The toolkit would close every window first; the loop ends at once instead, and the shutdown
    // destroys the window.
    if (event->type() == QEvent::Quit) {
        exit(0);
        return true;
    }
    return QApplication::event(event);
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
