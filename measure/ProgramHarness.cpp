#include "ProgramHarness.h"

#include "WorkerLauncher.h"
#include "engine/Workers.h"
#include "platform/TickCount.h"
#include "ui/Main.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

} // namespace

ProgramHarness::ProgramHarness(TMainForm& form, std::int32_t expectedSum)
    : form_(form)
    , expected_(QString::number(expectedSum))
{
    // Completions are timed where the workers end, so the harness needs their launcher.
    WorkerLauncher::Install();
    const std::array<QLineEdit*, 4> boxes{form.Thread1Result, form.Thread2Result, form.Thread3Result,
                                          form.Thread4Result};
    for (int box = 0; box < 4; ++box)
        connect(boxes[box], &QLineEdit::textChanged, this, [this, box] { Written(box); });
    connect(form.ProcTime, &QLineEdit::textChanged, this, [this] { ProcTimeWritten(); });
}

void ProgramHarness::Reset()
{
    // The globals and boxes as at start-up, so that the next completion writes ProcTime again and
    // each worker's write changes its box.
    recording_ = false;
    for (QLineEdit* box : {form_.Thread1Result, form_.Thread2Result, form_.Thread3Result, form_.Thread4Result})
        box->clear();
    form_.ProcTime->setText(QStringLiteral("ProcTime"));
    StartTicks = 0;
    ElapsedTicks = 0;
    FinishedCount = 0;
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
    resultAt_[box] = Clock::now();
    ++resultsWritten_;
    const QLineEdit* const written
        = std::array{form_.Thread1Result, form_.Thread2Result, form_.Thread3Result, form_.Thread4Result}[box];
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

void ProgramHarness::WaitUntil(const std::function<bool()>& done)
{
    if (done())
        return;
    QEventLoop loop;
    // The finishing counts have no signal; a coarse poll catches them without waking the UI thread often.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(10);
    done_ = done;
    waiting_ = &loop;
    loop.exec();
    waiting_ = nullptr;
    done_ = nullptr;
}

void ProgramHarness::Click()
{
    QTest::mouseClick(form_.StartButton, Qt::LeftButton);
}

void ProgramHarness::WaitForWorkers(int workers)
{
    WaitUntil([this, workers] {
        return procTimeWritten_ && FinishedCount == workers && int(WorkerLauncher::Ends().size()) == workers;
    });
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
    WaitForWorkers(4);
    const Times times = Collect(4, 4);
    Idle(ThreadsWindDown);
    return times;
}

ProgramHarness::Times ProgramHarness::LoneWorker()
{
    Reset();
    start_ = Clock::now();
    // What StartButtonClick does, for one worker.
    StartTicks = GetTickCount();
    TThread::Create<TSecondThread>();
    clickEnd_ = Clock::now();
    WaitForWorkers(1);
    const Times times = Collect(1, 1);
    Idle(ThreadsWindDown);
    return times;
}

ProgramHarness::Times ProgramHarness::Presses(int presses)
{
    Reset();
    start_ = Clock::now();
    for (int press = 0; press < presses; ++press)
        Click();
    clickEnd_ = Clock::now();
    WaitForWorkers(4 * presses);
    const Times times = Collect(4, 4 * presses);
    Idle(ThreadsWindDown);
    return times;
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
    WaitUntil([&] { return pressed == presses; });
    WaitForWorkers(4 * presses);
    const Times times = Collect(4, 4 * presses);
    Idle(ThreadsWindDown * 5);
    return times;
}

void ProgramHarness::Idle(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}
