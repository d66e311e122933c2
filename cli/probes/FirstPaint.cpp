#include "FirstPaint.h"

#include "measure/PeakMemory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

// Sees every event of the application; the first paint of the window or of a control in it counts.
class FirstPaintWatcher : public QObject {
public:
    // A child of the window, so that it goes with it.
    explicit FirstPaintWatcher(QWidget& window)
        : QObject(&window)
        , window_(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (seen_ || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != &window_ && !window_.isAncestorOf(widget))
            return false;
        seen_ = true;
        // The window and all its controls are painted in one pass, then shown; a zero timer runs after both.
        QTimer::singleShot(0, [] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first-paint %lld %ld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec,
                        PeakResidentKilobytes("/proc/self/status"));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        return false;
    }

private:
    QWidget& window_;
    bool seen_ = false;
};

} // namespace

void ReportFirstPaint(QWidget& window)
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintWatcher(window));
}
