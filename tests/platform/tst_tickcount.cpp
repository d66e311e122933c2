/*
 * Checks that the tick count is a millisecond clock cut to 32 bits, and that unsigned subtraction
 * still measures time across its wrap. Most tests install FakeSource and set FakeNow to pick the
 * moment; the last one reads the real clock.
 */
#include "platform/threads/TickCount.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace {

std::atomic<std::uint64_t> FakeNow{0};
std::uint64_t FakeSource()
{
    return FakeNow.load();
}

constexpr quint64 Wrap = quint64(1) << 32;

} // namespace

class TestTickCount : public QObject {
    Q_OBJECT

private slots:
    // The source outlives a test function, so it is reset after each row; the last two tests rely
    // on starting with the default clock.
    void cleanup() { SetTickSource(nullptr); }

    void countWrapsAt2To32_data();
    void countWrapsAt2To32();
    void differenceAcrossAWrapIsTheTrueOne_data();
    void differenceAcrossAWrapIsTheTrueOne();
    void replacingTheSourceReturnsThePreviousOne();
    void defaultSourceIsTheBootClockInMilliseconds();
};

void TestTickCount::countWrapsAt2To32_data()
{
    QTest::addColumn<quint64>("source");
    QTest::addColumn<quint32>("ticks");

    QTest::newRow("start") << quint64(0) << quint32(0);
    QTest::newRow("last before the wrap") << Wrap - 1 << quint32(4'294'967'295u);
    QTest::newRow("the wrap") << Wrap << quint32(0);
    QTest::newRow("just after") << Wrap + 5 << quint32(5);
    QTest::newRow("third lap") << 3 * Wrap + 123'456 << quint32(123'456);
}

void TestTickCount::countWrapsAt2To32()
{
    QFETCH(quint64, source);
    QFETCH(quint32, ticks);
    SetTickSource(&FakeSource);
    FakeNow = source;
    QCOMPARE(GetTickCount(), ticks);
}

void TestTickCount::differenceAcrossAWrapIsTheTrueOne_data()
{
    QTest::addColumn<quint64>("start");
    QTest::addColumn<quint64>("end");

    QTest::newRow("no wrap") << quint64(1000) << quint64(1234);
    QTest::newRow("across the wrap") << Wrap - 100 << Wrap + 50;
    QTest::newRow("last tick to first") << Wrap - 1 << Wrap;
    QTest::newRow("across the second wrap") << 2 * Wrap - 7 << 2 * Wrap + 7;
}

void TestTickCount::differenceAcrossAWrapIsTheTrueOne()
{
    QFETCH(quint64, start);
    QFETCH(quint64, end);
    SetTickSource(&FakeSource);
    FakeNow = start;
    const std::uint32_t first = GetTickCount();
    FakeNow = end;
    const std::uint32_t elapsed = GetTickCount() - first;
    // From Wrap - 100 to Wrap + 50 the counts are 4294967196 and 50, and their difference modulo
    // 2^32 is 150. This holds only for spans shorter than 2^32 ms.
    QCOMPARE(quint64(elapsed), end - start);
}

void TestTickCount::replacingTheSourceReturnsThePreviousOne()
{
    QVERIFY(SetTickSource(&FakeSource) == &MillisecondsSinceBoot);
    QVERIFY(SetTickSource(nullptr) == &FakeSource); // nullptr brings the clock back
    QVERIFY(SetTickSource(nullptr) == &MillisecondsSinceBoot);
}

void TestTickCount::defaultSourceIsTheBootClockInMilliseconds()
{
    // The count must fall between two readings of the clock that counts from boot, suspend included.
    const auto bootMilliseconds = [] {
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        // Cut to 32 bits like the count itself, so the readings stay comparable after long
        // uptimes.
        return std::uint32_t(std::uint64_t(now.tv_sec) * 1000u + std::uint64_t(now.tv_nsec) / 1'000'000u);
    };
    const std::uint32_t before = bootMilliseconds();
    const std::uint32_t ticks = GetTickCount();
    const std::uint32_t after = bootMilliseconds();
    // Comparing distances from before, not raw values, survives a wrap between the readings:
    // 4294967295, 0, 1 gives 1 <= 2. A count behind before would become a huge distance and fail.
    QVERIFY(std::uint32_t(ticks - before) <= std::uint32_t(after - before));
}

QTEST_APPLESS_MAIN(TestTickCount)
#include "tst_tickcount.moc"
