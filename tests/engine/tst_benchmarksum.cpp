#include "engine/BenchmarkSum.h"

#include "SineIntervalCount.h"

#include <gtest/gtest.h>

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

TEST(BenchmarkSumReference, NoBoundLiesNearAnInteger)
{
    EXPECT_GT(Reference().closestBoundToInteger, BoundSafety);
}

TEST(BenchmarkSumReference, AgreesWithTheValueTheWindowShows)
{
    // The figure known from running the program; the interval count above is what justifies it.
    EXPECT_EQ(Reference().count, 1'332'384);
}

TEST(BenchmarkSum, WorkedStartIsThirteenAfterTwentySteps)
{
    int calls = 0;
    const std::int32_t sum = BenchmarkSum::Compute([&calls] { return ++calls > 20; });
    EXPECT_EQ(sum, 13);
    EXPECT_EQ(calls, 21); // the flag is read afresh before each step, and the loop leaves at once
    EXPECT_EQ(CountSineAboveHalf(20).count, 13);
}

TEST(BenchmarkSum, TermsFollowTheIntervalRule)
{
    // Term by term over the start, where the intervals are short and a slip would show at once.
    for (std::int32_t i = 1; i <= 2000; ++i) {
        const std::int64_t expected = CountSineAboveHalf(i).count - CountSineAboveHalf(i - 1).count;
        ASSERT_EQ(BenchmarkSum::Term(i), expected) << "step " << i;
    }
}

TEST(BenchmarkSum, CompleteSumEqualsTheIntervalCount)
{
    ASSERT_GT(Reference().closestBoundToInteger, BoundSafety);
    int calls = 0;
    const std::int32_t sum = BenchmarkSum::Compute([&calls] {
        ++calls;
        return false;
    });
    EXPECT_EQ(sum, Reference().count);
    EXPECT_EQ(calls, BenchmarkSum::Steps);
}

TEST(BenchmarkSum, FiftyThreeBitsReproduceTheSumTwentyFourDoNot)
{
    EXPECT_EQ(PlainSum<double>(), Reference().count);
    EXPECT_NE(PlainSum<float>(), Reference().count); // so the comparisons above can tell a narrow loop
}

TEST(BenchmarkSum, StopBeforeTheFirstStepGivesZero)
{
    int calls = 0;
    const std::int32_t sum = BenchmarkSum::Compute([&calls] {
        ++calls;
        return true;
    });
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(calls, 1);
}

// A stop requested from step k on leaves the sum of steps 1 .. k-1.
class BenchmarkSumStop : public testing::TestWithParam<std::int64_t> {
protected:
    static void SetUpTestSuite()
    {
        prefix_.assign(1, 0);
        prefix_.reserve(BenchmarkSum::Steps + 1);
        for (std::int32_t i = 1; i <= BenchmarkSum::Steps; ++i)
            prefix_.push_back(prefix_.back() + BenchmarkSum::Term(i));
    }
    static void TearDownTestSuite() { prefix_ = {}; }

    // Sum of the terms of steps 1 .. steps.
    static std::int64_t Prefix(std::int64_t steps) { return prefix_[steps]; }

private:
    static inline std::vector<std::int64_t> prefix_;
};

TEST_P(BenchmarkSumStop, LeavesTheSumOfTheStepsBefore)
{
    const std::int64_t k = GetParam();
    std::int64_t calls = 0;
    const std::int32_t sum = BenchmarkSum::Compute([&calls, k] { return ++calls >= k; });
    const std::int64_t stepsDone = std::min<std::int64_t>(k - 1, BenchmarkSum::Steps);
    EXPECT_EQ(sum, Prefix(stepsDone));
    EXPECT_EQ(calls, std::min<std::int64_t>(k, BenchmarkSum::Steps));
    EXPECT_LE(sum, Reference().count);
}

// Around the edges of the first intervals, deep inside, at the last step, and never (one past the end).
INSTANTIATE_TEST_SUITE_P(Steps, BenchmarkSumStop,
                         testing::Values(1, 2, 6, 7, 8, 13, 14, 15, 21, 34, 1000, 1'000'000, 1'999'999,
                                         2'000'000, 2'000'001));

} // namespace
