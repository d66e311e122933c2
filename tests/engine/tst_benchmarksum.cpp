#include "engine/BenchmarkSum.h"

#include "SineIntervalCount.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Far larger than the extended-precision error of a squared bound (about 1e-12 near 2e6), far smaller
// than the spacing of integers.
constexpr long double BoundSafety = 1e-6L;

const SineIntervalCount& Reference()
{
    static const SineIntervalCount reference = CountSineAboveHalf(BenchmarkSum::Steps);
    return reference;
}

// The same loop written plainly in a given floating-point type, to show which precisions reproduce the sum.
template <class Real>
std::int64_t PlainSum()
{
    std::int64_t sum = 0;
    for (std::int32_t i = 1; i <= BenchmarkSum::Steps; ++i)
        sum += std::lrint(std::fabs(std::sin(std::sqrt(static_cast<Real>(i)))));
    return sum;
}

} // namespace

class TestBenchmarkSum : public QObject {
    Q_OBJECT

private slots:
    void noReferenceBoundLiesNearAnInteger();
    void referenceAgreesWithTheValueTheWindowShows();
    void workedStartIsThirteenAfterTwentySteps();
    void termsFollowTheIntervalRule();
    void completeSumEqualsTheIntervalCount();
    void fiftyThreeBitsReproduceTheSumTwentyFourDoNot();
    void stopBeforeTheFirstStepGivesZero();
    void stopLeavesTheSumOfTheStepsBefore_data();
    void stopLeavesTheSumOfTheStepsBefore();

private:
    // Sum of the terms of steps 1 .. steps, worked out once for the stop rows.
    std::int64_t Prefix(std::int64_t steps);
    std::vector<std::int64_t> prefix_;
};

void TestBenchmarkSum::noReferenceBoundLiesNearAnInteger()
{
    QVERIFY2(Reference().closestBoundToInteger > BoundSafety,
             qPrintable(QString::number(double(Reference().closestBoundToInteger))));
}

void TestBenchmarkSum::referenceAgreesWithTheValueTheWindowShows()
{
    // The figure known from running the program; the interval count above is what justifies it.
    QCOMPARE(Reference().count, std::int64_t(1'332'384));
}

void TestBenchmarkSum::workedStartIsThirteenAfterTwentySteps()
{
    int calls = 0;
    const std::int32_t sum = BenchmarkSum::Compute([&calls] { return ++calls > 20; });
    QCOMPARE(sum, 13);
    QCOMPARE(calls, 21); // the flag is read afresh before each step, and the loop leaves at once
    QCOMPARE(CountSineAboveHalf(20).count, std::int64_t(13));
}

void TestBenchmarkSum::termsFollowTheIntervalRule()
{
    // Term by term over the start, where the intervals are short and a slip would show at once.
    for (std::int32_t i = 1; i <= 2000; ++i) {
        const std::int64_t expected = CountSineAboveHalf(i).count - CountSineAboveHalf(i - 1).count;
        QVERIFY2(
            BenchmarkSum::Term(i) == expected,
            qPrintable(QStringLiteral("step %1: term %2, interval rule %3").arg(i).arg(BenchmarkSum::Term(i)).arg(expected)));
    }
}

void TestBenchmarkSum::completeSumEqualsTheIntervalCount()
{
    QVERIFY(Reference().closestBoundToInteger > BoundSafety);
    int calls = 0;
    const std::int32_t sum = BenchmarkSum::Compute([&calls] {
        ++calls;
        return false;
    });
    QCOMPARE(std::int64_t(sum), Reference().count);
    QCOMPARE(calls, BenchmarkSum::Steps);
}

void TestBenchmarkSum::fiftyThreeBitsReproduceTheSumTwentyFourDoNot()
{
    QCOMPARE(PlainSum<double>(), Reference().count);
    QVERIFY(PlainSum<float>() != Reference().count); // so the comparisons above can tell a narrow loop
}

void TestBenchmarkSum::stopBeforeTheFirstStepGivesZero()
{
    int calls = 0;
    const std::int32_t sum = BenchmarkSum::Compute([&calls] {
        ++calls;
        return true;
    });
    QCOMPARE(sum, 0);
    QCOMPARE(calls, 1);
}

// A stop requested from step k on leaves the sum of steps 1 .. k-1: around the edges of the first
// intervals, deep inside, at the last step, and never (one past the end).
void TestBenchmarkSum::stopLeavesTheSumOfTheStepsBefore_data()
{
    QTest::addColumn<qint64>("k");
    for (const qint64 k : {1, 2, 6, 7, 8, 13, 14, 15, 21, 34, 1000, 1'000'000, 1'999'999, 2'000'000, 2'000'001})
        QTest::addRow("stop at step %lld", static_cast<long long>(k)) << k;
}

void TestBenchmarkSum::stopLeavesTheSumOfTheStepsBefore()
{
    QFETCH(qint64, k);
    std::int64_t calls = 0;
    const std::int32_t sum = BenchmarkSum::Compute([&calls, k] { return ++calls >= k; });
    const std::int64_t stepsDone = std::min<std::int64_t>(k - 1, BenchmarkSum::Steps);
    QCOMPARE(std::int64_t(sum), Prefix(stepsDone));
    QCOMPARE(calls, std::min<std::int64_t>(k, BenchmarkSum::Steps));
    QVERIFY(sum <= Reference().count);
}

std::int64_t TestBenchmarkSum::Prefix(std::int64_t steps)
{
    if (prefix_.empty()) {
        prefix_.reserve(BenchmarkSum::Steps + 1);
        prefix_.push_back(0);
        for (std::int32_t i = 1; i <= BenchmarkSum::Steps; ++i)
            prefix_.push_back(prefix_.back() + BenchmarkSum::Term(i));
    }
    return prefix_[steps];
}

QTEST_APPLESS_MAIN(TestBenchmarkSum)
#include "tst_benchmarksum.moc"
