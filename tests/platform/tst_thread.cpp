#include "JoinableLaunch.h"
#include "LaunchOverride.h"
#include "ScriptedThread.h"

#include "platform/threads/ThreadLauncher.h"
#include "platform/threads/BusyThreadLimit.h"
#include "platform/threads/UiHandOver.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <pthread.h>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int NoticeTimeoutMs = 10'000;

// Fails the way std::thread does when the system has no thread to give; entry is never called, so
// the object stays with its creator.
void RefuseThread(void (*)(TThread*), TThread*)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// A thread that runs to its very end before the creator gets control back: a legal schedule that
// leaves Create holding an object already freed.
void RunToEndBeforeReturning(void (*entry)(TThread*), TThread* thread)
{
    std::thread(entry, thread).join();
}

} // namespace

class TestThread : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UiHandOver::Instance().Open(); }

    void noticeRunsInUiThreadAfterBodyAndResult();
    void freeOnTerminateCountsAsItWasWhenExecuteReturned_data();
    void freeOnTerminateCountsAsItWasWhenExecuteReturned();
    void refusedThreadRunsNothingAndIsFreed();
    void creationNeverWaitsForTheLaunch_data();
    void creationNeverWaitsForTheLaunch();
    void createSurvivesAThreadThatFreedItselfAlready();
    void terminateIsSeenByTheBody();
    void aBodyHoldsItsPlaceWhileItWaitsOnTheUiThread();
    void aWorkerIsNamedAsTheProgramNotAsItsLauncher();
};

void TestThread::noticeRunsInUiThreadAfterBodyAndResult()
{
    const std::thread::id uiThread = std::this_thread::get_id();
    JoinableLaunch launch;
    std::vector<QByteArray> log; // written by the worker and by calls it waits for: ordered by the hand-over
    std::thread::id bodyThread, resultThread, noticeThread;
    bool finishedInBody = true;
    bool finishedInNotice = false;
    TObject* sender = nullptr;
    std::atomic<int> notices{0};

    TScriptedThread::Prepare([&](TScriptedThread& self) {
        bodyThread = std::this_thread::get_id();
        finishedInBody = self.Finished();
        self.FreeOnTerminate = false; // the object is compared with the notice's Sender below
        // The handler refers to locals of the test, so the test must not end normally before the
        // notice has run.
        self.OnTerminate = [&](TObject* Sender) {
            log.push_back("notice");
            noticeThread = std::this_thread::get_id();
            sender = Sender;
            finishedInNotice = static_cast<TThread*>(Sender)->Finished();
            ++notices;
        };
        log.push_back("body");
        // Synchronize returns after the call has run on the UI thread, which is why "result" must
        // come before "body end" in the log.
        self.Synchronize([&] {
            log.push_back("result");
            resultThread = std::this_thread::get_id();
        });
        log.push_back("body end");
    });
    auto* const thread = TThread::Create<TScriptedThread>();
    QVERIFY(thread);
    // Handles events while it waits; blocking here instead would keep the notice from running on
    // this thread.
    QTRY_COMPARE_WITH_TIMEOUT(notices.load(), 1, NoticeTimeoutMs);
    // bodyThread and finishedInBody are plain variables written by the worker, so they are read
    // below this join.
    QVERIFY(launch.JoinAll());

    QCOMPARE(log, (std::vector<QByteArray>{"body", "result", "body end", "notice"}));
    QVERIFY(bodyThread != uiThread);
    QCOMPARE(resultThread, uiThread);
    QCOMPARE(noticeThread, uiThread);
    QCOMPARE(sender, static_cast<TObject*>(thread));
    QVERIFY(!finishedInBody);
    QVERIFY(finishedInNotice);
    delete thread; // FreeOnTerminate was off
}

void TestThread::freeOnTerminateCountsAsItWasWhenExecuteReturned_data()
{
    QTest::addColumn<bool>("atReturn");
    QTest::addColumn<int>("setInNotice"); // -1: left alone
    QTest::addColumn<bool>("freed");

    QTest::newRow("on") << true << -1 << true;
    QTest::newRow("off") << false << -1 << false;
    // Traced: the body sets false, then true, and returns; the notice sets false, yet the object
    // is still freed, because the value at the return decided it.
    QTest::newRow("on, turned off in the notice") << true << 0 << true;
    QTest::newRow("off, turned on in the notice") << false << 1 << false;
}

void TestThread::freeOnTerminateCountsAsItWasWhenExecuteReturned()
{
    QFETCH(bool, atReturn);
    QFETCH(int, setInNotice);
    QFETCH(bool, freed);

    JoinableLaunch launch;
    std::atomic<int> destroyed{0};
    std::atomic<int> notices{0};
    int destroyedDuringNotice = -1;

    TScriptedThread::Prepare(
        [&](TScriptedThread& self) {
            // The opposite first: only the value at the very end of the body may count.
            self.FreeOnTerminate = !atReturn;
            self.OnTerminate = [&](TObject* Sender) {
                // Read inside the notice, this must still be 0: the Sender has to be alive there
                // even when the thread frees itself.
                destroyedDuringNotice = destroyed.load();
                if (setInNotice >= 0)
                    static_cast<TThread*>(Sender)->FreeOnTerminate = setInNotice != 0;
                ++notices;
            };
            self.FreeOnTerminate = atReturn;
        },
        &destroyed);
    auto* const thread = TThread::Create<TScriptedThread>();
    QVERIFY(thread);
    QTRY_COMPARE_WITH_TIMEOUT(notices.load(), 1, NoticeTimeoutMs);
    // The notice arrives before the object is freed, so the destroyed count is settled only after
    // the join.
    QVERIFY(launch.JoinAll());

    QCOMPARE(destroyedDuringNotice, 0);
    QCOMPARE(destroyed.load(), freed ? 1 : 0);
    // The object belongs to the test in this case; deleting it also shows that the counter does
    // register a destruction.
    if (!freed) {
        delete thread;
        QCOMPARE(destroyed.load(), 1);
    }
}

void TestThread::refusedThreadRunsNothingAndIsFreed()
{
    const LaunchOverride refuse(&RefuseThread);
    std::atomic<int> destroyed{0};
    std::atomic<bool> bodyRan{false};
    std::atomic<int> notices{0};

    TScriptedThread::Prepare(
        [&](TScriptedThread& self) {
            bodyRan = true;
            self.OnTerminate = [&](TObject*) { ++notices; };
        },
        &destroyed);
    // Creation returns normally; the refusal is the launcher's to meet, which frees the object.
    QVERIFY(TThread::Create<TScriptedThread>());

    QTRY_COMPARE_WITH_TIMEOUT(ThreadLauncher::Pending(), 0, NoticeTimeoutMs);
    QCOMPARE(destroyed.load(), 1);
    QCoreApplication::processEvents();
    QVERIFY(!bodyRan);
    QCOMPARE(notices.load(), 0);
}

void TestThread::creationNeverWaitsForTheLaunch_data()
{
    QTest::addColumn<bool>("refused");

    QTest::newRow("slow start") << false;
    QTest::newRow("slow refusal") << true;
}

void TestThread::creationNeverWaitsForTheLaunch()
{
    QFETCH(bool, refused);

    std::atomic<bool> created{false};
    std::atomic<bool> launchSawCreated{false};
    std::thread started; // written by the launch, read once no start is pending
    const LaunchOverride slow([&](void (*entry)(TThread*), TThread* thread) {
        // The launch holds out until creation has returned; bounded, so a creator that waits for it
        // fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(NoticeTimeoutMs);
        while (!created.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        launchSawCreated = created.load();
        if (refused)
            RefuseThread(entry, thread);
        started = std::thread(entry, thread);
    });
    std::atomic<int> destroyed{0};
    std::atomic<int> notices{0};
    TScriptedThread::Prepare([&](TScriptedThread& self) { self.OnTerminate = [&](TObject*) { ++notices; }; }, &destroyed);

    QVERIFY(TThread::Create<TScriptedThread>());
    created = true;

    QTRY_COMPARE_WITH_TIMEOUT(ThreadLauncher::Pending(), 0, 2 * NoticeTimeoutMs);
    QVERIFY(launchSawCreated);
    if (!refused)
        QTRY_COMPARE_WITH_TIMEOUT(notices.load(), 1, NoticeTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.load(), 1, NoticeTimeoutMs);
    if (started.joinable())
        started.join();
    QCOMPARE(notices.load(), refused ? 0 : 1);
}

void TestThread::createSurvivesAThreadThatFreedItselfAlready()
{
    const LaunchOverride runToEnd(&RunToEndBeforeReturning);
    std::atomic<int> destroyed{0};
    TScriptedThread::Prepare([](TScriptedThread&) {}, &destroyed);

    // Nothing may look at the object once the thread owns it: here it is gone as soon as it started.
    QVERIFY(TThread::Create<TScriptedThread>());

    QTRY_COMPARE_WITH_TIMEOUT(destroyed.load(), 1, NoticeTimeoutMs);
    QCOMPARE(ThreadLauncher::Pending(), 0);
}

void TestThread::terminateIsSeenByTheBody()
{
    JoinableLaunch launch;
    std::atomic<bool> running{false};
    std::atomic<bool> sawStop{false};
    TScriptedThread::Prepare([&](TScriptedThread& self) {
        self.FreeOnTerminate = false; // stopped from outside, so it must stay alive
        running = true;
        // Bounded, so a lost flag fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(NoticeTimeoutMs);
        while (!self.Terminated() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // Read again after the loop, since the loop may also have ended at the deadline.
        sawStop = self.Terminated();
    });
    auto* const thread = TThread::Create<TScriptedThread>();
    QVERIFY(thread);
    // Waiting for the body to start makes the stop arrive while it is polling, not before its
    // first step.
    QTRY_VERIFY_WITH_TIMEOUT(running.load(), NoticeTimeoutMs);
    QVERIFY(!thread->Terminated());
    thread->Terminate();
    QVERIFY(thread->Terminated());
    QVERIFY(launch.JoinAll());
    QVERIFY(sawStop);
    delete thread;
}

void TestThread::aBodyHoldsItsPlaceWhileItWaitsOnTheUiThread()
{
    JoinableLaunch launch;
    // Starts at -1, which no busy count can equal, so a body or call that never ran fails the
    // comparisons.
    int busyInBody = -1;
    int busyDuringResult = -1;
    std::atomic<int> notices{0};
    TScriptedThread::Prepare([&](TScriptedThread& self) {
        self.OnTerminate = [&](TObject*) { ++notices; };
        busyInBody = BusyThreadLimit::Now().busy;
        // The place is kept while the UI thread takes the result: a window that falls behind holds back
        // the next workers until it catches up.
        self.Synchronize([&] { busyDuringResult = BusyThreadLimit::Now().busy; });
    });
    QVERIFY(TThread::Create<TScriptedThread>());
    QTRY_COMPARE_WITH_TIMEOUT(notices.load(), 1, NoticeTimeoutMs);
    QVERIFY(launch.JoinAll());

    // Exactly 1 is expected because the tests before this one have joined their workers, leaving
    // this thread as the sole holder of a place.
    QCOMPARE(busyInBody, 1);
    QCOMPARE(busyDuringResult, 1);
    // Read after the join, when the ended thread must have given its place back.
    QCOMPARE(BusyThreadLimit::Now().busy, 0);
}


// The threads the launcher makes take its name at birth; a worker must read as one of the program's own
// unnamed threads (ps, top and the end-to-end tests count them so), and the launcher as none of them.
void TestThread::aWorkerIsNamedAsTheProgramNotAsItsLauncher()
{
    JoinableLaunch launch;
    ThreadLauncher::Prepare();
    char own[16] = {};
    QCOMPARE(::pthread_getname_np(::pthread_self(), own, sizeof own), 0);
    QByteArray seen;
    TScriptedThread::Prepare([&](TScriptedThread& self) {
        self.FreeOnTerminate = false;
        char name[16] = {};
        if (::pthread_getname_np(::pthread_self(), name, sizeof name) == 0)
            seen = name;
    });
    auto* const thread = TThread::Create<TScriptedThread>();
    QVERIFY(launch.JoinAll());
    QCOMPARE(seen, QByteArray(own));
    delete thread;
    QStringList names;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    QVERIFY2(names.contains(QStringLiteral("launcher")), qPrintable(names.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestThread)
#include "tst_thread.moc"
