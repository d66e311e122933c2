#include "platform/threads/BusyThreadLimit.h"

#include <QTest>

#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int WaitMs = 10'000;
// On one processor with a limit of one: one at a time, and all when no more than three are left.
constexpr int Limit = 1;
constexpr int ShortLine = Limit + 2;
constexpr int OnePress = 4; // the default limit on one processor

// A thread that takes a turn, notes when it got it, and keeps it until told to end.
class TurnHolder {
public:
    explicit TurnHolder(std::atomic<int>& admissions)
        : thread_([this, &admissions] {
            const BusyThreadLimit::Turn turn;
            admittedAs_ = ++admissions;
            std::unique_lock lock(mutex_);
            ended_.wait(lock, [this] { return end_; });
        })
    {
    }
    ~TurnHolder()
    {
        End();
        thread_.join();
    }

    int AdmittedAs() const { return admittedAs_.load(); }
    void End()
    {
        const std::lock_guard lock(mutex_);
        end_ = true;
        ended_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool end_ = false;
    std::atomic<int> admittedAs_{0};
    std::thread thread_; // last: it starts once the rest is made
};

bool CountsBecome(int busy, int waiting)
{
    return QTest::qWaitFor(
        [&] {
            const BusyThreadLimit::Counts now = BusyThreadLimit::Now();
            return now.busy == busy && now.waiting == waiting;
        },
        WaitMs);
}

} // namespace

class TestBusyThreadLimit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { BusyThreadLimit::SetLimit(Limit); }
    void cleanup();

    void threadsComingOneByOneRunWhileTheLineIsShort_data();
    void threadsComingOneByOneRunWhileTheLineIsShort();
    void aLongLineRunsTheLimitThenAllOfTheRest();
    void placesGoInTheOrderTheThreadsCame();
    void aRaisedLimitAdmitsAtOnce();
    void onFewerProcessorsThanOnePressTheLineIsNeverShort();

private:
    // Starts the threads one after another, each in line or busy before the next comes.
    void StartHolders(int count);
    // Whether the threads from first to last have all noted their turn.
    bool Admitted(int first, int last) const;

    std::atomic<int> admissions_{0};
    std::vector<std::unique_ptr<TurnHolder>> holders_;
};

void TestBusyThreadLimit::initTestCase()
{
    // One processor, whatever the machine.
    cpu_set_t allowed;
    QVERIFY(sched_getaffinity(0, sizeof allowed, &allowed) == 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    QVERIFY(sched_setaffinity(0, sizeof one, &one) == 0);
    BusyThreadLimit::CountProcessors();
    QCOMPARE(BusyThreadLimit::Limit(), OnePress);
}

void TestBusyThreadLimit::cleanup()
{
    holders_.clear(); // ends them all, the waiting ones as they are admitted
    QVERIFY(CountsBecome(0, 0));
    BusyThreadLimit::SetLimit(0);
    admissions_ = 0;
}

void TestBusyThreadLimit::StartHolders(int count)
{
    for (int index = 0; index < count; ++index) {
        const BusyThreadLimit::Counts before = BusyThreadLimit::Now();
        holders_.push_back(std::make_unique<TurnHolder>(admissions_));
        const TurnHolder& holder = *holders_.back();
        QVERIFY(QTest::qWaitFor(
            [&] { return holder.AdmittedAs() != 0 || BusyThreadLimit::Now().waiting == before.waiting + 1; }, WaitMs));
    }
}

bool TestBusyThreadLimit::Admitted(int first, int last) const
{
    return QTest::qWaitFor(
        [&] {
            for (int index = first; index <= last; ++index)
                if (holders_[index]->AdmittedAs() == 0)
                    return false;
            return true;
        },
        WaitMs);
}

void TestBusyThreadLimit::threadsComingOneByOneRunWhileTheLineIsShort_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("busy");
    QTest::newRow("one: runs") << 1 << 1;
    // The limit and two more per processor: threads that would be the last to run share it instead.
    QTest::newRow("a short line: all run") << ShortLine << ShortLine;
    QTest::newRow("one more than a short line waits") << ShortLine + 1 << ShortLine;
    QTest::newRow("a long line waits") << 8 << ShortLine;
}

void TestBusyThreadLimit::threadsComingOneByOneRunWhileTheLineIsShort()
{
    QFETCH(int, threads);
    QFETCH(int, busy);
    StartHolders(threads);
    QVERIFY(CountsBecome(busy, threads - busy));
}

void TestBusyThreadLimit::aLongLineRunsTheLimitThenAllOfTheRest()
{
    StartHolders(8);
    QVERIFY(CountsBecome(ShortLine, 5));
    // Busy and waiting after each end, the oldest first: none starts until fewer than the limit are
    // busy, then one for each end, and the rest at once when they make a short line.
    const BusyThreadLimit::Counts afterEnd[] = {{2, 5}, {1, 5}, {1, 4}, {1, 3}, {3, 0}};
    for (int ended = 0; ended < int(std::size(afterEnd)); ++ended) {
        holders_[ended]->End();
        QVERIFY2(CountsBecome(afterEnd[ended].busy, afterEnd[ended].waiting),
                 qPrintable(QStringLiteral("after %1 ended").arg(ended + 1)));
    }
}

void TestBusyThreadLimit::placesGoInTheOrderTheThreadsCame()
{
    StartHolders(8);
    QVERIFY(CountsBecome(ShortLine, 5));
    holders_[0]->End();
    holders_[1]->End();
    QVERIFY(CountsBecome(Limit, 5));
    for (int next = ShortLine; next < 5; ++next) { // each end admits the next
        holders_[next - 1]->End();
        QVERIFY(Admitted(next, next));
    }
    holders_[4]->End();
    QVERIFY(Admitted(5, 7));
    // One at a time up to the fifth; the last three started together when the line was short.
    for (int index = 0; index < 5; ++index)
        QCOMPARE(holders_[index]->AdmittedAs(), index + 1);
    QCOMPARE(holders_[5]->AdmittedAs() + holders_[6]->AdmittedAs() + holders_[7]->AdmittedAs(), 6 + 7 + 8);
}

void TestBusyThreadLimit::aRaisedLimitAdmitsAtOnce()
{
    StartHolders(8);
    QVERIFY(CountsBecome(ShortLine, 5));
    BusyThreadLimit::SetLimit(5); // above the one processor: no short line
    QVERIFY(CountsBecome(5, 3));
    QVERIFY(Admitted(0, 4));
    for (int index = 0; index < ShortLine; ++index)
        QCOMPARE(holders_[index]->AdmittedAs(), index + 1);
    QCOMPARE(holders_[5]->AdmittedAs(), 0);
}

void TestBusyThreadLimit::onFewerProcessorsThanOnePressTheLineIsNeverShort()
{
    BusyThreadLimit::SetLimit(0); // the default: four on one processor
    StartHolders(OnePress + 2);
    QVERIFY(CountsBecome(OnePress, 2));
    holders_[0]->End();
    QVERIFY(CountsBecome(OnePress, 1)); // one for one, though only five are left
    holders_[1]->End();
    QVERIFY(CountsBecome(OnePress, 0));
}

QTEST_GUILESS_MAIN(TestBusyThreadLimit)
#include "tst_busythreadlimit.moc"
