#include "JoinableLaunch.h"
#include "ScriptedThread.h"

#include "platform/threads/ThreadPriority.h"

#include <QTest>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using std::chrono::nanoseconds;

// The kernel's struct sched_attr as first published, read back on the thread itself.
struct SchedulingAttributes {
    // The fields add up to 48 bytes without padding, the smallest size the system call accepts.
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};

struct Scheduling {
    int policy = -1;
    // Outside the valid range of -20 to 19, so it cannot pass for a real nice value.
    int nice = -100;
    nanoseconds slice{-1};
};

Scheduling OwnScheduling()
{
    Scheduling own;
    own.policy = sched_getscheduler(0);
    // getpriority may return -1 as a valid nice value, so errno, cleared beforehand, is what tells
    // a failure.
    errno = 0;
    own.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno != 0)
        own.nice = -100;
    SchedulingAttributes attributes{};
    // For a thread under the normal policy, runtime holds the slice. If the call fails, slice
    // stays at -1 and the test's check for a non-negative value catches it.
    if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) == 0)
        own.slice = nanoseconds(attributes.runtime);
    return own;
}

int UiNice()
{
    // The process id is also the main thread's id, so this reads the main thread's nice value
    // whichever thread calls it.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
}

// What a new thread of this process has before it changes anything, and what it reads back after
// asking for the workers' slice itself: a kernel older than 6.12 keeps the slice it had.
Scheduling OnAPlainThread(bool askForSlice)
{
    Scheduling seen;
    // A fresh thread is used because the slice request then ends with it and leaves the test's own
    // thread as it was.
    std::thread([&] {
        if (askForSlice)
            RequestSliceFromSystem(UiNice(), WorkerSlice);
        seen = OwnScheduling();
    }).join();
    return seen;
}

// The worker's scheduling read back on its own thread, once its priority was lowered by the thread
// class, and again after a second call.
std::pair<Scheduling, Scheduling> OnAWorker()
{
    JoinableLaunch launch;
    Scheduling first, second;
    TScriptedThread::Prepare([&](TScriptedThread&) {
        // The thread class has already lowered the priority before the body runs, so this reads
        // its work and not that of the call below.
        first = OwnScheduling();
        LowerWorkerThreadPriority();
        second = OwnScheduling();
    });
    if (!TThread::Create<TScriptedThread>() || !launch.JoinAll())
        return {};
    return {first, second};
}

int Refuse(int, nanoseconds)
{
    // The error a kernel gives for a system call it does not have.
    errno = ENOSYS;
    return -1;
}

// Restores the previous request on leaving the scope, even when a failed QCOMPARE returns early,
// so one row cannot affect the next.
class RequestSwap {
public:
    explicit RequestSwap(WorkerSliceRequest request)
        : previous_(SetWorkerSliceRequest(request))
    {
    }
    ~RequestSwap() { SetWorkerSliceRequest(previous_); }
    RequestSwap(const RequestSwap&) = delete;
    RequestSwap& operator=(const RequestSwap&) = delete;

private:
    WorkerSliceRequest previous_;
};

class IncrementSwap {
public:
    explicit IncrementSwap(int increment)
        : previous_(SetWorkerNiceIncrement(increment))
    {
    }
    ~IncrementSwap() { SetWorkerNiceIncrement(previous_); }
    IncrementSwap(const IncrementSwap&) = delete;
    IncrementSwap& operator=(const IncrementSwap&) = delete;

private:
    int previous_;
};

} // namespace

class TestThreadPriority : public QObject {
    Q_OBJECT

private slots:
    void workerLowersItselfOnItsOwnThread_data();
    void workerLowersItselfOnItsOwnThread();
    void workerIsBornLowered_data();
    void workerIsBornLowered();
    // Last: it lowers the test's own main thread, which only a privileged process could undo.
    void workerStaysBelowANicedWindow_data();
    void workerStaysBelowANicedWindow();
};

void TestThreadPriority::workerLowersItselfOnItsOwnThread_data()
{
    QTest::addColumn<bool>("sliceRefused");
    QTest::addColumn<int>("increment");
    QTest::addColumn<bool>("lowered");
    QTest::addColumn<bool>("longSlice");

    QTest::newRow("slice refused: nice value alone") << true << DefaultWorkerNiceIncrement << true << false;
    QTest::newRow("granted") << false << DefaultWorkerNiceIncrement << true << true;
    QTest::newRow("no increment: left as it was") << false << 0 << false << false;
}

void TestThreadPriority::workerLowersItselfOnItsOwnThread()
{
    QFETCH(bool, sliceRefused);
    QFETCH(int, increment);
    QFETCH(bool, lowered);
    QFETCH(bool, longSlice);

    const Scheduling plain = OnAPlainThread(false);
    const Scheduling granted = OnAPlainThread(true);
    QVERIFY(plain.slice.count() >= 0);
    const IncrementSwap incrementSwap(increment);
    const RequestSwap requestSwap(sliceRefused ? &Refuse : nullptr);

    const auto [worker, again] = OnAWorker();

    QCOMPARE(worker.policy, SCHED_OTHER);
    // Nice values end at 19, hence the clamp. With the main thread at 0 and an increment of 10,
    // the worker must read 10.
    QCOMPARE(worker.nice, lowered ? std::min(UiNice() + increment, 19) : UiNice());
    QCOMPARE(worker.slice.count(), (longSlice ? granted.slice : plain.slice).count());
    QCOMPARE(again.policy, worker.policy);
    // A second call must count from the main thread's value again, not from the worker's own, or
    // the nice value would keep climbing.
    QCOMPARE(again.nice, worker.nice);
    QCOMPARE(again.slice.count(), worker.slice.count());
}

void TestThreadPriority::workerIsBornLowered_data()
{
    QTest::addColumn<int>("increment");
    QTest::addColumn<bool>("lowered");

    QTest::newRow("lowered") << DefaultWorkerNiceIncrement << true;
    QTest::newRow("a smaller increment") << 3 << true;
    QTest::newRow("no increment: the UI thread's") << 0 << false;
}

void TestThreadPriority::workerIsBornLowered()
{
    QFETCH(int, increment);
    QFETCH(bool, lowered);

    const Scheduling plain = OnAPlainThread(false);
    const IncrementSwap incrementSwap(increment);
    Scheduling born;
    {
        JoinableLaunch launch;
        // Read on the new thread before the thread class runs any of its code there.
        launch.OnStart([&born](TThread*) { born = OwnScheduling(); });
        TScriptedThread::Prepare([](TScriptedThread&) {});
        QVERIFY(TThread::Create<TScriptedThread>());
        QVERIFY(launch.JoinAll());
    }

    QCOMPARE(born.policy, SCHED_OTHER);
    QCOMPARE(born.nice, lowered ? std::min(UiNice() + increment, 19) : UiNice());
    // Born with the default slice, shorter than a computing worker's, so that it takes its first turn at
    // once; the worker asks for the long one itself as it starts.
    QCOMPARE(born.slice.count(), plain.slice.count());
}

void TestThreadPriority::workerStaysBelowANicedWindow_data()
{
    QTest::addColumn<int>("uiNice");
    QTest::addColumn<int>("workerNice");

    // In rising order: each row only raises the main thread's nice value.
    QTest::newRow("nice 3") << 3 << 13;
    QTest::newRow("nice 9: the weakest") << 9 << 19;
    // 15 + 10 would be 25, so the worker stops at 19 and is just 4 weaker than the window.
    QTest::newRow("nice 15: clamped") << 15 << 19;
}

void TestThreadPriority::workerStaysBelowANicedWindow()
{
    QFETCH(int, uiNice);
    QFETCH(int, workerNice);

    // Going back to a lower nice value normally needs privileges, so the row is skipped rather
    // than failed.
    if (uiNice < UiNice())
        QSKIP("the test was started at a weaker priority than this row's");
    // Changes the main thread alone; workers created afterwards inherit this value and must end at
    // the row's workerNice.
    QCOMPARE(setpriority(PRIO_PROCESS, static_cast<id_t>(getpid()), uiNice), 0);

    const auto [worker, again] = OnAWorker();

    QCOMPARE(worker.policy, SCHED_OTHER);
    QCOMPARE(worker.nice, workerNice);
    QCOMPARE(worker.slice.count(), OnAPlainThread(true).slice.count());
    QCOMPARE(again.nice, workerNice);
}

QTEST_GUILESS_MAIN(TestThreadPriority)
#include "tst_threadpriority.moc"
