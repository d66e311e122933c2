// Run control: a press of StartButton through four workers to the result boxes and ProcTime, the
// timing of the first completion, and what later presses change.

#include "JoinableLaunch.h"
#include "RunBound.h"
#include "TestMain.h"
#include "SineIntervalCount.h"

#include "engine/BenchmarkSum.h"
#include "engine/Workers.h"
#include "platform/threads/ThreadLauncher.h"
#include "platform/controls/EditText.h"
#include "platform/threads/TickCount.h"
#include "platform/threads/UiHandOver.h"
#include "ui/Main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <array>
#include <iterator>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <latch>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <pthread.h>

namespace {

constexpr quint64 Wrap = quint64(1) << 32;

std::atomic<std::uint64_t> FakeNow{0};
std::uint64_t FakeSource()
{
    return FakeNow.load();
}

// Decimal text of a non-negative integer: digits only, no leading zero, no sign, no grouping.
const QRegularExpression NonNegativeDecimal(QStringLiteral("^(0|[1-9][0-9]*)$"));

// Everything the four-workers test sees, recorded in the UI thread (or where a broken hand-over runs it).
struct Trace {
    std::thread::id uiThread;
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offUiThread{false};
    std::vector<QString> events; // "text <box>" and "notice <box>", in the order they ran
    std::latch startTogether{4};
    std::latch reportTogether{4};

    void Enter()
    {
        if (active.fetch_add(1) != 0)
            overlapped = true;
        if (std::this_thread::get_id() != uiThread)
            offUiThread = true;
        std::this_thread::yield(); // widen the window in which a second call could sneak in
    }
    void Leave() { active.fetch_sub(1); }
};
Trace* CurrentTrace = nullptr;

// A real worker, started together with its three siblings so that they finish at almost the same
// moment and send their notices at once, whose notice is watched on its way to ThreadFinished.
template <class Worker>
class TTraced : public Worker {
protected:
    void Execute() override
    {
        Trace& trace = *CurrentTrace;
        trace.startTogether.arrive_and_wait();
        Worker::Execute();
        // Each result is written by now; the four notices then arrive all at once. Waiting here needs
        // nothing of the UI thread, which stays free to write the others' results.
        trace.reportTogether.arrive_and_wait();
        this->OnTerminate = [this, &trace, notice = this->OnTerminate](TObject* Sender) {
            trace.Enter();
            trace.events.push_back(QStringLiteral("notice ") + Name());
            if (Sender != this)
                trace.events.push_back(QStringLiteral("wrong sender"));
            notice(Sender);
            trace.Leave();
        };
    }

private:
    static QString Name()
    {
        if constexpr (std::is_same_v<Worker, TSecondThread>)
            return MainForm->Thread1Result->objectName();
        else if constexpr (std::is_same_v<Worker, TThirdThread>)
            return MainForm->Thread2Result->objectName();
        else if constexpr (std::is_same_v<Worker, TFourthThread>)
            return MainForm->Thread3Result->objectName();
        else
            return MainForm->Thread4Result->objectName();
    }
};

} // namespace

class TestRunControl : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<JoinableLaunch> launch;
    QString sumText;

    std::array<TEdit*, 4> Boxes() const { return form->ResultBoxes(); }
    QLineEdit* Box(const QString& name) const { return form->findChild<QLineEdit*>(name); }

    void Press() { form->StartButton->click(); }

    std::chrono::nanoseconds LoneLoopProcessorTime{0}; // one benchmark loop on this thread, in this build

    static TThread* CreateRealWorker(int index)
    {
        switch (index) {
        case 0:
            return TThread::Create<TSecondThread>();
        case 1:
            return TThread::Create<TThirdThread>();
        case 2:
            return TThread::Create<TFourthThread>();
        default:
            return TThread::Create<TFifthThread>();
        }
    }

    static std::chrono::nanoseconds ProcessorTime(clockid_t clock)
    {
        timespec now{};
        clock_gettime(clock, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    // Polls without taking events, so that no worker gets past its next hand-over meanwhile.
    template <class Condition>
    [[nodiscard]] static bool WaitWithoutEvents(Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(RunBoundMs(1));
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // Waits, taking events, until the notices of `presses` presses have all come.
    [[nodiscard]] bool AwaitNotices(int presses)
    {
        return QTest::qWaitFor([presses] { return FinishedCount >= 4 * presses; }, RunBoundMs(4 * presses))
               && FinishedCount == 4 * presses;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pressReadsTheClockThenStartsOneWorkerOfEachClass();
    void onePressFillsTheBoxesAndProcTime();
    void elapsedTimeIsTakenAtTheFirstNoticeAfterItsResult();
    void laterRunRewritesTheBoxesAndKeepsProcTime_data();
    void laterRunRewritesTheBoxesAndKeepsProcTime();
    void twoPressesTimeFromTheLatest_data();
    void twoPressesTimeFromTheLatest();
    void tickWrapGivesTheTrueDifference_data();
    void tickWrapGivesTheTrueDifference();
    void stopRequestedOfARealWorker_data();
    void stopRequestedOfARealWorker();
    void sameTextLeavesTheBoxAlone_data();
    void sameTextLeavesTheBoxAlone();
    void fourWorkersFinishingTogetherTakeTurns();
};

void TestRunControl::initTestCase()
{
    UiHandOver::Instance().Open();
    const SineIntervalCount reference = CountSineAboveHalf(BenchmarkSum::Steps);
    QVERIFY(reference.closestBoundToInteger > 1e-6L);
    QCOMPARE(reference.count, 1'332'384); // the figure the window is known to show, confirmed by the count
    sumText = QString::number(reference.count);

    const auto before = ProcessorTime(CLOCK_THREAD_CPUTIME_ID);
    QCOMPARE(BenchmarkSum::Compute([] { return false; }), reference.count);
    LoneLoopProcessorTime = ProcessorTime(CLOCK_THREAD_CPUTIME_ID) - before;
    RunBoundMs(0); // the loop it is measured by runs now, alone
}

void TestRunControl::init()
{
    // Each test starts as the program does.
    StartTicks = 0;
    ElapsedTicks = 0;
    FinishedCount = 0;
    launch = std::make_unique<JoinableLaunch>();
    form = std::make_unique<TMainForm>();
    MainForm = form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestRunControl::cleanup()
{
    // No worker may outlive the window it writes to.
    QVERIFY(launch->JoinAll(RunBoundMs(launch->Launched())));
    launch.reset();
    SetTickSource(nullptr);
    MainForm = nullptr;
    form.reset();
}

void TestRunControl::pressReadsTheClockThenStartsOneWorkerOfEachClass()
{
    // Every start moves the clock on, so StartTicks shows whether it was read before the first one.
    SetTickSource(&FakeSource);
    FakeNow = 1000;
    std::vector<std::string> started;
    launch->OnLaunch([&started](TThread* thread) {
        started.push_back(typeid(*thread).name());
        FakeNow += 100;
    });

    Press();

    QCOMPARE(StartTicks, 1000u);
    // The press hands the starts to the launcher thread, which makes them in the order they were created.
    QTRY_COMPARE_WITH_TIMEOUT(ThreadLauncher::Pending(), 0, RunBoundMs(1));
    QCOMPARE(started, (std::vector<std::string>{typeid(TSecondThread).name(), typeid(TThirdThread).name(),
                                                typeid(TFourthThread).name(), typeid(TFifthThread).name()}));
    QCOMPARE(FinishedCount, 0); // the press returned without waiting for any of them
    QVERIFY(AwaitNotices(1));
}

void TestRunControl::onePressFillsTheBoxesAndProcTime()
{
    const std::uint32_t before = GetTickCount();
    Press();
    QVERIFY(AwaitNotices(1));
    const std::uint32_t after = GetTickCount();

    for (QLineEdit* box : Boxes())
        QCOMPARE(box->text(), sumText);
    const QString shown = form->ProcTime->text();
    QVERIFY2(NonNegativeDecimal.match(shown).hasMatch(), qPrintable(shown));
    QCOMPARE(shown, QString::number(ElapsedTicks));
    QVERIFY(std::uint32_t(ElapsedTicks) <= std::uint32_t(after - before));
    QVERIFY(std::uint32_t(StartTicks - before) <= std::uint32_t(after - before)); // taken at the press
}

void TestRunControl::elapsedTimeIsTakenAtTheFirstNoticeAfterItsResult()
{
    // Every result written moves the clock on by 7 ms, so ProcTime tells how many had been written
    // when the notice read the clock.
    SetTickSource(&FakeSource);
    FakeNow = 1000;
    int written = 0;
    int writtenAtProcTime = -1;
    int noticesAtProcTime = -1;
    for (QLineEdit* box : Boxes())
        connect(box, &QLineEdit::textChanged, this, [&written] { FakeNow = 1000 + 7 * ++written; });
    connect(form->ProcTime, &QLineEdit::textChanged, this, [&] {
        writtenAtProcTime = written;
        noticesAtProcTime = FinishedCount;
    });

    Press();
    QVERIFY(AwaitNotices(1));

    QCOMPARE(noticesAtProcTime, 1); // the first notice of the program's life, not the fourth
    QVERIFY(writtenAtProcTime >= 1);
    QCOMPARE(form->ProcTime->text(), QString::number(7 * writtenAtProcTime));
}

void TestRunControl::laterRunRewritesTheBoxesAndKeepsProcTime_data()
{
    QTest::addColumn<QString>("typedInto");
    // Thread2Result is read-only; the other three take typing.
    QTest::newRow("Thread1Result") << QStringLiteral("Thread1Result");
    QTest::newRow("Thread3Result") << QStringLiteral("Thread3Result");
    QTest::newRow("Thread4Result") << QStringLiteral("Thread4Result");
}

void TestRunControl::laterRunRewritesTheBoxesAndKeepsProcTime()
{
    QFETCH(QString, typedInto);
    SetTickSource(&FakeSource);
    FakeNow = 1000;
    Press();
    FakeNow = 1234;
    QVERIFY(AwaitNotices(1));
    QCOMPARE(form->ProcTime->text(), QStringLiteral("234"));

    QLineEdit* const typed = Box(typedInto);
    QVERIFY(typed);
    typed->selectAll();
    QTest::keyClicks(typed, "typed over");
    QCOMPARE(typed->text(), QStringLiteral("typed over"));

    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QLineEdit* box : Boxes()) {
        spies.push_back(std::make_unique<QSignalSpy>(box, &QLineEdit::textChanged));
        if (box != typed)
            box->setCursorPosition(2); // a rewrite would move the caret to the end
    }
    QSignalSpy procTimeSpy(form->ProcTime, &QLineEdit::textChanged);
    FakeNow = 5000;
    Press();
    QCOMPARE(StartTicks, 5000u);
    FakeNow = 9000;
    QVERIFY(AwaitNotices(2));

    for (std::size_t i = 0; i < Boxes().size(); ++i) {
        QLineEdit* const box = Boxes()[i];
        QCOMPARE(box->text(), sumText);
        // Only the box that no longer showed the sum was written again.
        QVERIFY2(spies[i]->count() == (box == typed ? 1 : 0), qPrintable(box->objectName()));
        QVERIFY2(box->cursorPosition() == (box == typed ? int(sumText.size()) : 2), qPrintable(box->objectName()));
    }
    QCOMPARE(procTimeSpy.count(), 0);
    QCOMPARE(form->ProcTime->text(), QStringLiteral("234"));
    QCOMPARE(ElapsedTicks, 234);
}

void TestRunControl::twoPressesTimeFromTheLatest_data()
{
    QTest::addColumn<bool>("firstCompletionBetween");
    QTest::addColumn<QString>("shown");

    // Presses at 1000 and 3000; a completion before the second press comes at 1300, else at 3500.
    QTest::newRow("both presses before any completion") << false << QStringLiteral("500");
    QTest::newRow("first completion between the presses") << true << QStringLiteral("300");
}

void TestRunControl::twoPressesTimeFromTheLatest()
{
    QFETCH(bool, firstCompletionBetween);
    QFETCH(QString, shown);
    SetTickSource(&FakeSource);

    FakeNow = 1000;
    Press();
    FakeNow = 1300;
    // Without taking events no notice can come in between: the UI thread runs them.
    if (firstCompletionBetween)
        QTRY_VERIFY_WITH_TIMEOUT(FinishedCount >= 1, RunBoundMs(4));
    FakeNow = 3000;
    Press();
    QCOMPARE(StartTicks, 3000u);
    FakeNow = 3500;
    QVERIFY(AwaitNotices(2));

    QCOMPARE(form->ProcTime->text(), shown);
    QCOMPARE(QString::number(ElapsedTicks), shown);
    for (QLineEdit* box : Boxes())
        QCOMPARE(box->text(), sumText);
}

void TestRunControl::tickWrapGivesTheTrueDifference_data()
{
    QTest::addColumn<quint64>("pressedAt");
    QTest::addColumn<quint64>("finishedAt");
    QTest::addColumn<qint32>("elapsed"); // the difference as the signed 32-bit ElapsedTicks holds it

    QTest::newRow("no wrap") << quint64(1000) << quint64(1234) << 234;
    QTest::newRow("wrap between press and completion") << Wrap - 100 << Wrap + 50 << 150;
    QTest::newRow("press on the last tick before the wrap") << Wrap - 1 << Wrap << 1;
    QTest::newRow("second wrap") << 2 * Wrap - 5 << 2 * Wrap + 20 << 25;
    QTest::newRow("no time at all") << quint64(7) << quint64(7) << 0;
    // From 2^31 ms on, the difference no longer fits a signed 32-bit value and reads as negative.
    QTest::newRow("2^31 - 1 ms, the largest that reads as positive")
        << quint64(1000) << 1000 + (Wrap / 2 - 1) << std::numeric_limits<qint32>::max();
    QTest::newRow("exactly 2^31 ms") << quint64(1000) << 1000 + Wrap / 2 << std::numeric_limits<qint32>::min();
    QTest::newRow("2^31 ms across the wrap") << Wrap - 10 << Wrap / 2 * 3 - 10 << std::numeric_limits<qint32>::min();
    QTest::newRow("2^32 - 1 ms") << quint64(5) << Wrap + 4 << -1;
}

void TestRunControl::tickWrapGivesTheTrueDifference()
{
    QFETCH(quint64, pressedAt);
    QFETCH(quint64, finishedAt);
    QFETCH(qint32, elapsed);
    SetTickSource(&FakeSource);

    FakeNow = pressedAt;
    Press();
    FakeNow = finishedAt;
    QVERIFY(AwaitNotices(1));

    QCOMPARE(form->ProcTime->text(), QString::number(elapsed));
    QCOMPARE(ElapsedTicks, elapsed);
}

void TestRunControl::stopRequestedOfARealWorker_data()
{
    QTest::addColumn<int>("worker"); // 0 is TSecondThread, which writes Thread1Result, and so on
    QTest::addColumn<bool>("duringTheLoop");

    const char* const names[] = {"TSecondThread", "TThirdThread", "TFourthThread", "TFifthThread"};
    for (int worker = 0; worker < 4; ++worker) {
        QTest::addRow("%s, before the first step", names[worker]) << worker << false;
        QTest::addRow("%s, during the loop", names[worker]) << worker << true;
    }
}

void TestRunControl::stopRequestedOfARealWorker()
{
    QFETCH(int, worker);
    QFETCH(bool, duringTheLoop);
    QLineEdit* const box = Boxes()[std::size_t(worker)];
    QSignalSpy written(box, &QLineEdit::textChanged);
    QSignalSpy procTimeWritten(form->ProcTime, &QLineEdit::textChanged);
    const std::int32_t completeSum = sumText.toInt();

    // Each try asks one worker to stop. During the loop, the request comes once the worker has spent
    // StopAfter of processor time, far less than its loop needs; a try whose request came too late to
    // tell (this thread was kept waiting while the worker ran on) is made again.
    constexpr auto StopAfter = std::chrono::milliseconds(2);
    for (int attempt = 1;; ++attempt) {
        std::atomic<clockid_t> workerClock{};
        std::atomic<bool> started{false};
        if (duringTheLoop) {
            launch->OnStart([&](TThread*) {
                clockid_t clock;
                if (pthread_getcpuclockid(pthread_self(), &clock) == 0)
                    workerClock = clock;
                started = true;
            });
        } else {
            launch->OnLaunch([](TThread* thread) { thread->Terminate(); });
        }
        const int noticesBefore = FinishedCount;

        TThread* const created = CreateRealWorker(worker);
        QVERIFY(created);
        std::chrono::nanoseconds spentAtTheStop{0};
        if (duringTheLoop) {
            // No events are taken here: the worker cannot hand over its result, let alone free itself.
            QVERIFY(WaitWithoutEvents([&] { return started.load(); }));
            QVERIFY(WaitWithoutEvents([&] { return ProcessorTime(workerClock) >= StopAfter; }));
            created->Terminate();
            spentAtTheStop = ProcessorTime(workerClock);
        }
        QVERIFY(QTest::qWaitFor([&] { return FinishedCount > noticesBefore; }, RunBoundMs(1)));
        QVERIFY(launch->JoinAll(RunBoundMs(1)));
        launch->OnStart(nullptr);
        launch->OnLaunch(nullptr);

        // Its completion notice ran, and it wrote its box once, with the sum of the steps it made.
        QCOMPARE(FinishedCount, noticesBefore + 1);
        QCOMPARE(written.count(), 1);
        bool isNumber = false;
        const std::int32_t shown = box->text().toInt(&isNumber);
        QVERIFY2(isNumber && NonNegativeDecimal.match(box->text()).hasMatch(), qPrintable(box->text()));
        for (QLineEdit* other : Boxes())
            QVERIFY2(other == box || other->text().isEmpty(), qPrintable(other->objectName()));
        QCOMPARE(procTimeWritten.count(), 1);

        if (!duringTheLoop) {
            QCOMPARE(box->text(), QStringLiteral("0")); // not one step was made
            return;
        }
        if (spentAtTheStop < LoneLoopProcessorTime / 2) {
            // The loop was at most half done when the stop came, so it cannot have made every step.
            QVERIFY2(shown < completeSum, qPrintable(QStringLiteral("%1 shown after a stop at %2 us of %3 us")
                                                         .arg(shown)
                                                         .arg(spentAtTheStop.count() / 1000)
                                                         .arg(LoneLoopProcessorTime.count() / 1000)));
            return;
        }
        QVERIFY2(attempt < 10, "the stop never came before half of the loop was done");
        box->clear();
        written.clear();
    }
}

void TestRunControl::sameTextLeavesTheBoxAlone_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("written");

    QTest::newRow("same number") << QStringLiteral("1332384") << QStringLiteral("1332384");
    QTest::newRow("both empty") << QString() << QString();
    QTest::newRow("other number") << QStringLiteral("1332384") << QStringLiteral("1332385");
    QTest::newRow("typed text") << QStringLiteral("abc") << QStringLiteral("0");
}

void TestRunControl::sameTextLeavesTheBoxAlone()
{
    QFETCH(QString, before);
    QFETCH(QString, written);
    QLineEdit& box = *form->Thread1Result;
    box.setText(before);
    box.setCursorPosition(0);
    QSignalSpy spy(&box, &QLineEdit::textChanged);

    SetEditText(box, written);

    const bool same = before == written;
    QCOMPARE(box.text(), written);
    QCOMPARE(spy.count(), same ? 0 : 1);
    QCOMPARE(box.cursorPosition(), same ? 0 : int(written.size())); // an untouched box keeps its caret
}

void TestRunControl::fourWorkersFinishingTogetherTakeTurns()
{
    Trace trace;
    trace.uiThread = std::this_thread::get_id();
    CurrentTrace = &trace;
    for (QLineEdit* box : Boxes()) {
        connect(box, &QLineEdit::textChanged, this, [&trace, box] {
            trace.Enter();
            trace.events.push_back(QStringLiteral("text ") + box->objectName());
            trace.Leave();
        });
    }
    // Written inside a notice, so it is not a call of its own.
    connect(form->ProcTime, &QLineEdit::textChanged, this, [&trace] { trace.events.push_back(QStringLiteral("ProcTime")); });

    StartTicks = GetTickCount(); // as the press does; the workers are the traced ones
    QVERIFY(TThread::Create<TTraced<TSecondThread>>());
    QVERIFY(TThread::Create<TTraced<TThirdThread>>());
    QVERIFY(TThread::Create<TTraced<TFourthThread>>());
    QVERIFY(TThread::Create<TTraced<TFifthThread>>());
    QVERIFY(AwaitNotices(1));
    QVERIFY(launch->JoinAll(RunBoundMs(4)));
    CurrentTrace = nullptr;

    QVERIFY(!trace.overlapped);
    QVERIFY(!trace.offUiThread);
    QCOMPARE(int(trace.events.size()), 9);
    // ProcTime is written once, by the first notice to run.
    const auto procTime = std::find(trace.events.begin(), trace.events.end(), "ProcTime");
    QVERIFY(procTime != trace.events.begin() && procTime != trace.events.end());
    QVERIFY(std::prev(procTime)->startsWith("notice "));
    QCOMPARE(std::count_if(trace.events.begin(), procTime, [](const QString& e) { return e.startsWith("notice "); }), 1);
    for (QLineEdit* box : Boxes()) {
        const QString name = box->objectName();
        const auto text = std::find(trace.events.begin(), trace.events.end(), "text " + name);
        const auto notice = std::find(trace.events.begin(), trace.events.end(), "notice " + name);
        QVERIFY2(text != trace.events.end() && notice != trace.events.end(), qPrintable(name));
        QVERIFY2(text < notice, qPrintable(name)); // its result is written before its notice runs
        QCOMPARE(std::count(trace.events.begin(), trace.events.end(), "text " + name), 1);
        QCOMPARE(std::count(trace.events.begin(), trace.events.end(), "notice " + name), 1);
        QCOMPARE(box->text(), sumText);
    }
    QVERIFY(NonNegativeDecimal.match(form->ProcTime->text()).hasMatch());
}

ZENTHORAL_TEST_MAIN(TestRunControl)
#include "tst_runcontrol.moc"
