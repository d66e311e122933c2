#include "ProcThreads.h"

#include "platform/threads/UiHandOver.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

// True once the thread sleeps in the kernel: a thread that has entered Call sleeps only when its call
// is queued and it waits for the answer.
bool IsSleeping(pid_t tid)
{
    return OwnThreadState(tid) == 'S';
}

} // namespace

// Closing the hand-over is final for the process, so it has this executable to itself; the functions
// run in order and build on each other.
class TestUiHandOverClose : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UiHandOver::Instance().Open(); }

    void queuedCallsRunWhileOpen();
    void queuedCallsNeverRunAfterClose();
    void laterCallsNeverRun();

private:
    // Starts a thread that makes one waiting call and is left blocked for good when the call never runs.
    [[nodiscard]] bool StartWaitingCaller(std::atomic<bool>& ran);
    void TakeEvents();

    std::atomic<pid_t> caller_{0};
    std::atomic<bool> returned_{false};
};

bool TestUiHandOverClose::StartWaitingCaller(std::atomic<bool>& ran)
{
    caller_ = 0;
    std::thread([this, &ran] {
        caller_ = gettid();
        UiHandOver::Instance().Call([&ran] { ran = true; });
        returned_ = true;
    }).detach();
    // Without taking events: a queued call must still be waiting when Close comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(caller_ != 0 && IsSleeping(caller_)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return caller_ != 0 && IsSleeping(caller_);
}

// Every wake-up posted so far is delivered here. The hand-over is driven by those alone, with no timer,
// and each caller is already waiting, so a queued call or a stray wake-up would show itself now.
void TestUiHandOverClose::TakeEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The same steps as below before Close, so their silence afterwards means something.
void TestUiHandOverClose::queuedCallsRunWhileOpen()
{
    static std::atomic<bool> postedRan{false};
    static std::atomic<bool> waitedRan{false};

    QVERIFY(UiHandOver::Instance().Post([] { postedRan = true; }));
    QVERIFY(StartWaitingCaller(waitedRan));
    TakeEvents();

    QVERIFY(postedRan);
    QVERIFY(waitedRan);
    QTRY_VERIFY_WITH_TIMEOUT(returned_, 10'000);
    returned_ = false;
}

void TestUiHandOverClose::queuedCallsNeverRunAfterClose()
{
    static std::atomic<bool> postedRan{false};
    static std::atomic<bool> waitedRan{false};

    QVERIFY(UiHandOver::Instance().Post([] { postedRan = true; })); // queued for certain: no events taken yet
    QVERIFY(StartWaitingCaller(waitedRan));

    UiHandOver::Instance().Close();
    QVERIFY(!UiHandOver::Instance().IsOpen());
    TakeEvents();

    QVERIFY(!postedRan);
    QVERIFY(!waitedRan);
    QVERIFY(!returned_); // its worker still waits, and will until the process ends
}

void TestUiHandOverClose::laterCallsNeverRun()
{
    static std::atomic<bool> postedRan{false};
    static std::atomic<bool> waitedRan{false};

    QVERIFY(!UiHandOver::Instance().Post([] { postedRan = true; }));
    QVERIFY(StartWaitingCaller(waitedRan));
    UiHandOver::Instance().Open(); // reopening is not possible either
    QVERIFY(!UiHandOver::Instance().IsOpen());
    TakeEvents();

    QVERIFY(!postedRan);
    QVERIFY(!waitedRan);
    QVERIFY(!returned_);
}

QTEST_GUILESS_MAIN(TestUiHandOverClose)
#include "tst_uihandover_close.moc"
