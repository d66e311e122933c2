/*
 * Checks how calls handed over by worker threads reach the UI thread, which here is the thread
 * running the tests. Workers either wait for their call (Synchronize, Call) or leave it queued
 * (Post); such a call runs when the test takes events, and results are read after the worker is
 * joined or the effect has shown. The hand-over is one shared instance, opened before the first
 * test. Prepare sets a worker's script and must come before the Create that starts it.
 */
#include "JoinableLaunch.h"
#include "ScriptedThread.h"

#include "platform/threads/UiHandOver.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int CallTimeoutMs = 10'000;

// Not derived from std::exception, so passing it on takes more than a handler for standard errors.
struct CustomError {
    int value;
};

// As the program's application does: an error that escapes an event handler is reported, and the loop
// goes on.
class ReportingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    // Catches only what derives from std::exception; anything else thrown still leaves notify.
    // Returning true counts the event as handled.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            Reported.emplace_back(error.what());
            return true;
        }
    }
    // Static, so it outlives a single test: clear it before relying on its contents.
    static inline std::vector<std::string> Reported;
};

} // namespace

class TestUiHandOver : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UiHandOver::Instance().Open(); }

    void synchronizeRunsInUiThreadWhileWorkerWaits();
    void errorIsRethrownInWorker_data();
    void errorIsRethrownInWorker();
    void callsFromManyThreadsRunOneAtATime();
    void queuedCallsRunInArrivalOrder();
    void callsRunInsideANestedEventLoop();
    void callFromUiThreadRunsAtOnce();
    void postedCallErrorGoesToTheEventLoop();
};

void TestUiHandOver::synchronizeRunsInUiThreadWhileWorkerWaits()
{
    const std::thread::id uiThread = std::this_thread::get_id();
    JoinableLaunch launch;
    std::atomic<int> progress{0};
    int progressSeenByCall = -1;
    std::thread::id callThread;
    int written = 0; // plain: only the hand-over orders the call's write before the worker's read
    int seenAfterCall = -1;

    TScriptedThread::Prepare([&](TScriptedThread& self) {
        progress = 1;
        self.Synchronize([&] {
            callThread = std::this_thread::get_id();
            progressSeenByCall = progress.load();
            written = 42;
        });
        seenAfterCall = written;
        progress = 2;
    });
    QVERIFY(TThread::Create<TScriptedThread>());
    QVERIFY(launch.JoinAll());

    QCOMPARE(callThread, uiThread);
    // 1, not 2: the worker was still held in Synchronize and had not reached its second store.
    QCOMPARE(progressSeenByCall, 1);
    QCOMPARE(seenAfterCall, 42);
    QCOMPARE(progress.load(), 2);
}

void TestUiHandOver::errorIsRethrownInWorker_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");

    // kind picks the throw, expected names the handler and value that must come out: kind 2 throws
    // the int 42, only the int handler takes it, and the text becomes "int: 42".
    QTest::newRow("std::runtime_error") << 0 << "runtime_error: no memory left";
    QTest::newRow("own error type") << 1 << "CustomError: 7";
    QTest::newRow("not a class") << 2 << "int: 42";
}

void TestUiHandOver::errorIsRethrownInWorker()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);

    const std::thread::id uiThread = std::this_thread::get_id();
    JoinableLaunch launch;
    std::thread::id throwThread, catchThread;
    QString caught;
    bool laterCallRan = false;

    TScriptedThread::Prepare([&](TScriptedThread& self) {
        try {
            self.Synchronize([&] {
                throwThread = std::this_thread::get_id();
                switch (kind) {
                case 0:
                    throw std::runtime_error("no memory left");
                case 1:
                    throw CustomError{7};
                default:
                    throw 42;
                }
            });
            caught = QStringLiteral("nothing");
        } catch (const std::runtime_error& e) {
            caught = QStringLiteral("runtime_error: ") + QString::fromUtf8(e.what());
        } catch (const CustomError& e) {
            caught = QStringLiteral("CustomError: %1").arg(e.value);
        } catch (int e) {
            caught = QStringLiteral("int: %1").arg(e);
        }
        catchThread = std::this_thread::get_id();
        // The UI thread took the error in its stride: the next call goes through as usual.
        self.Synchronize([&] { laterCallRan = true; });
    });
    QVERIFY(TThread::Create<TScriptedThread>());
    QVERIFY(launch.JoinAll());

    QCOMPARE(caught, expected);
    QCOMPARE(throwThread, uiThread);
    QVERIFY(catchThread != uiThread);
    QVERIFY(laterCallRan);
}

void TestUiHandOver::callsFromManyThreadsRunOneAtATime()
{
    constexpr int Threads = 8;
    constexpr int CallsEach = 50;
    const std::thread::id uiThread = std::this_thread::get_id();
    JoinableLaunch launch;
    std::vector<std::pair<int, int>> order; // (thread, call), appended by the calls themselves
    // fetch_add returns the count before this call entered: 0 when alone, 1 if another call is
    // still inside.
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offUiThread{false};

    for (int t = 0; t < Threads; ++t) {
        TScriptedThread::Prepare([&, t](TScriptedThread& self) {
            for (int c = 0; c < CallsEach; ++c) {
                self.Synchronize([&, t, c] {
                    if (active.fetch_add(1) != 0)
                        overlapped = true;
                    if (std::this_thread::get_id() != uiThread)
                        offUiThread = true;
                    std::this_thread::yield(); // widen the window in which a second call could sneak in
                    order.emplace_back(t, c);
                    active.fetch_sub(1);
                });
            }
        });
        QVERIFY(TThread::Create<TScriptedThread>());
    }
    QVERIFY(launch.JoinAll());

    QVERIFY(!overlapped);
    QVERIFY(!offUiThread);
    QCOMPARE(int(order.size()), Threads * CallsEach);
    // next[t] is the call number due from thread t. Threads may interleave, as in (0,0), (3,0),
    // (0,1), but one thread's calls must come as 0, 1, 2, since it waits for each. With call
    // numbers below 50 and 400 entries, passing also means exactly 50 per thread.
    std::vector<int> next(Threads, 0);
    for (const auto& [t, c] : order) {
        QCOMPARE(c, next[t]);
        ++next[t];
    }
}

void TestUiHandOver::queuedCallsRunInArrivalOrder()
{
    // Each thread queues its call only after the previous thread's call is queued; the UI thread
    // takes no events meanwhile, so all of them wait together and must come out in that order.
    static constexpr int Threads = 6;
    std::vector<int> ran;
    // The number of the thread allowed to post next, 6 once all have posted. If thread 2 failed,
    // it would become -1, threads 3 to 5 would give up and the check after the joins would fail.
    std::atomic<int> turn{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        posters.emplace_back([&, t] {
            int current;
            while ((current = turn.load()) != t)
                if (current < 0)
                    return; // an earlier thread failed to queue
                else
                    std::this_thread::yield();
            const bool queued = UiHandOver::Instance().Post([&ran, t] { ran.push_back(t); });
            // Set only after Post has returned, so the next thread cannot queue ahead of this one.
            turn = queued ? t + 1 : -1;
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    QCOMPARE(turn.load(), Threads);
    // Joining takes no events, so the six calls must still be waiting.
    QVERIFY(ran.empty());

    // A waiting call queued last comes last.
    std::thread waiter([&] { UiHandOver::Instance().Call([&ran] { ran.push_back(Threads); }); });
    QTRY_COMPARE_WITH_TIMEOUT(int(ran.size()), Threads + 1, CallTimeoutMs);
    // Join only after events were taken: the waiter is blocked in Call until the UI thread runs
    // it, so joining first would hang both.
    waiter.join();
    QCOMPARE(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

void TestUiHandOver::callsRunInsideANestedEventLoop()
{
    JoinableLaunch launch;
    QEventLoop loop;
    bool insideLoop = false;
    bool ranInsideLoop = false;

    TScriptedThread::Prepare([&](TScriptedThread& self) {
        self.Synchronize([&] {
            ranInsideLoop = insideLoop;
            loop.quit();
        });
    });
    QVERIFY(TThread::Create<TScriptedThread>());
    // Fallback if the call never arrives: the loop still ends and ranInsideLoop stays false, so
    // the test fails instead of hanging.
    QTimer::singleShot(CallTimeoutMs, &loop, &QEventLoop::quit);
    insideLoop = true;
    loop.exec();
    insideLoop = false;

    QVERIFY(ranInsideLoop);
    QVERIFY(launch.JoinAll());
}

void TestUiHandOver::callFromUiThreadRunsAtOnce()
{
    QVERIFY(UiHandOver::Instance().InUiThread());
    bool ran = false;
    // No events are taken between this and the check, so a call merely queued would leave ran
    // false.
    UiHandOver::Instance().Call([&ran] { ran = true; });
    QVERIFY(ran);
}

void TestUiHandOver::postedCallErrorGoesToTheEventLoop()
{
    ReportingApplication::Reported.clear();
    bool laterRan = false; // UI thread only
    std::thread poster([&laterRan] {
        // Nobody waits for a posted call, so its error surfaces in the UI thread's event handling,
        // where notify records it. The second call shows that the queue goes on afterwards.
        QVERIFY(UiHandOver::Instance().Post([] { throw std::runtime_error("the posted call failed"); }));
        QVERIFY(UiHandOver::Instance().Post([&laterRan] { laterRan = true; }));
    });
    poster.join();
    QTRY_VERIFY_WITH_TIMEOUT(laterRan && !ReportingApplication::Reported.empty(), CallTimeoutMs);
    QCOMPARE(ReportingApplication::Reported, std::vector<std::string>{"the posted call failed"});
}

int main(int argc, char** argv)
{
    // Must exist before qExec, and must be this class: a plain QCoreApplication would not catch
    // the posted call's error.
    ReportingApplication application(argc, argv);
    TestUiHandOver test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_uihandover.moc"
