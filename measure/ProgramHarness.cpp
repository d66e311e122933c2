#include "ProgramHarness.h"

#include "ThreadRefusal.h"
#include "WorkerLauncher.h"
#include "platform/threads/ThreadLauncher.h"
#include "platform/process/TerminationSignals.h"
#include "ui/Main.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

double Seconds(ProgramHarness::Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// A worker frees itself just after its completion notice; its thread then still has to end. The next
// measurement waits that long, with the event loop running, so it never shares the cores with the last
// one's leftovers.
constexpr auto ThreadsWindDown = std::chrono::milliseconds(20);

constexpr auto ShowingTime = std::chrono::seconds(5);

// A press and a release of the left button in the middle of the button, as the display delivers them.
void ClickButton(QPushButton& button)
{
    const QPointF centre = QRectF(button.rect()).center();
    const QPointF global = button.mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &release);
}

} // namespace

ProgramHarness::ProgramHarness(TMainForm& form, std::int32_t expectedSum)
    : form_(form)
    , expected_(QString::number(expectedSum))
{
    // Completions are timed where the workers end, so the harness needs their launcher.
    WorkerLauncher::Install();
    const auto boxes = form.ResultBoxes();
    for (int box = 0; box < int(boxes.size()); ++box)
        connect(boxes[std::size_t(box)], &QLineEdit::textChanged, this, [this, box] { Written(box); });
    connect(form.ProcTime, &QLineEdit::textChanged, this, [this] { ProcTimeWritten(); });
}

bool ProgramHarness::WaitUntilShown(TMainForm& form)
{
    const auto shown = [&form] { return form.windowHandle() && form.windowHandle()->isExposed(); };
    const auto deadline = Clock::now() + ShowingTime;
    while (!shown() && Clock::now() < deadline && !TerminationSignals::Pending()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return shown();
}

void ProgramHarness::Reset()
{
    // The boxes as at start-up, so that each worker's write changes its box, and the run's globals, so
    // that the next completion writes ProcTime again.
    recording_ = false;
    for (QLineEdit* box : form_.ResultBoxes())
        box->clear();
    form_.ProcTime->setText(QStringLiteral("ProcTime"));
    RestoreRunGlobals();
    resultsWritten_ = 0;
    procTimeWritten_ = false;
    wrongResults_.clear();
    WorkerLauncher::ResetStarts();
    recording_ = true;
}

void ProgramHarness::Written(int box)
{
    if (!recording_)
        return;
    resultAt_[std::size_t(box)] = Clock::now();
    ++resultsWritten_;
    const QLineEdit* const written = form_.ResultBoxes()[std::size_t(box)];
    if (written->text() != expected_)
        wrongResults_.push_back(written->objectName().toStdString() + " showed \"" + written->text().toStdString()
                                + "\" instead of " + expected_.toStdString());
    if (waiting_ && done_())
        waiting_->quit();
}

void ProgramHarness::ProcTimeWritten()
{
    if (!recording_ || procTimeWritten_)
        return;
    procTimeAt_ = Clock::now();
    procTimeWritten_ = true;
    if (waiting_ && done_())
        waiting_->quit();
}

bool ProgramHarness::WaitUntil(const std::function<bool()>& done)
{
    // Once a termination signal has come, the event loop is ending: every nested loop returns at once.
    while (!done()) {
        if (TerminationSignals::Pending())
            return false;
        QEventLoop loop;
        // The finishing counts have no signal; a coarse poll catches them without waking the UI thread often.
        QTimer poll;
        connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || TerminationSignals::Pending())
                loop.quit();
        });
        poll.start(10);
        done_ = done;
        waiting_ = &loop;
        loop.exec();
        waiting_ = nullptr;
        done_ = nullptr;
    }
    return true;
}

void ProgramHarness::Click()
{
    if (!TerminationSignals::Pending())
        ClickButton(*form_.StartButton);
}

ProgramHarness::Times ProgramHarness::Finish(int expectedResults, bool pressed)
{
    Times times;
    // Only started workers finish; with none started, ProcTime is never written. The press returned
    // before its threads were made, so how many started is known once the launcher has tried them all.
    const bool finished = pressed && WaitUntil([this] {
                              if (ThreadLauncher::Pending() > 0)
                                  return false;
                              const int started = WorkerLauncher::Launched();
                              return (started == 0 || procTimeWritten_) && FinishedCount == started
                                     && int(WorkerLauncher::Ends().size()) == started;
                          });
    if (!finished) {
        times.failure = TerminationSignals::InterruptedReason;
        return times;
    }
    const int started = WorkerLauncher::Launched();
    if (const int refused = WorkerLauncher::Refused(); refused > 0) {
        times.failure = std::to_string(refused) + " of " + std::to_string(started + refused)
                        + " workers were refused by the system (" + DescribeThreadRefusal(WorkerLauncher::RefusalReason())
                        + ")";
        return times;
    }
    times = Collect(expectedResults, started);
    Idle(ThreadsWindDown);
    return times;
}

ProgramHarness::Times ProgramHarness::Collect(int expectedResults, int workers) const
{
    Times times;
    times.workers = workers;
    times.wrongResults = wrongResults_;
    times.procTime = Seconds(procTimeAt_ - start_);
    times.elapsedTicks = ElapsedTicks;
    for (int box = 0; box < expectedResults; ++box)
        times.results[std::size_t(box)] = Seconds(resultAt_[std::size_t(box)] - start_);
    const auto written = times.results.begin() + expectedResults;
    times.first = *std::min_element(times.results.begin(), written);
    times.last = *std::max_element(times.results.begin(), written);
    times.click = Seconds(clickEnd_ - start_);
    const auto starts = WorkerLauncher::Starts();
    if (!starts.empty()) {
        times.firstStart = Seconds(*std::min_element(starts.begin(), starts.end()) - start_);
        times.lastStart = Seconds(*std::max_element(starts.begin(), starts.end()) - start_);
    }
    const auto ends = WorkerLauncher::Ends();
    if (!ends.empty()) {
        times.firstEnd = Seconds(*std::min_element(ends.begin(), ends.end()) - start_);
        times.lastEnd = Seconds(*std::max_element(ends.begin(), ends.end()) - start_);
    }
    return times;
}

ProgramHarness::Times ProgramHarness::Press()
{
    Reset();
    start_ = Clock::now();
    Click();
    clickEnd_ = Clock::now();
    return Finish(4, true);
}

ProgramHarness::Times ProgramHarness::LoneWorker()
{
    Reset();
    start_ = Clock::now();
    WorkerLauncher::StartOnly(1);
    Click();
    clickEnd_ = Clock::now();
    // The hold counts the threads the launcher makes, after the press has returned.
    const bool launched = WaitUntil([] { return ThreadLauncher::Pending() == 0; });
    WorkerLauncher::StartOnly(-1);
    if (!launched) {
        Times times;
        times.failure = TerminationSignals::InterruptedReason;
        return times;
    }
    return Finish(1, true);
}

ProgramHarness::Times ProgramHarness::Presses(int presses)
{
    Reset();
    start_ = Clock::now();
    for (int press = 0; press < presses; ++press)
        Click();
    clickEnd_ = Clock::now();
    return Finish(4, true);
}

ProgramHarness::Times ProgramHarness::PressRepeatedly(int presses, std::chrono::milliseconds spacing)
{
    Reset();
    start_ = Clock::now();
    int pressed = 0;
    QTimer presser;
    connect(&presser, &QTimer::timeout, this, [&] {
        Click();
        if (++pressed == presses)
            presser.stop();
    });
    presser.start(spacing);
    const bool allPressed = WaitUntil([&] { return pressed == presses; });
    presser.stop();
    Times times = Finish(4, allPressed);
    if (times.failure.empty())
        Idle(ThreadsWindDown * 4); // a longer run leaves more threads to wind down
    return times;
}

void ProgramHarness::Idle(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}
