#pragma once

#include "engine/BenchmarkSum.h"
#include "engine/ExtendedMath.h"
#include "platform/threads/Thread.h"

#include <cmath>
#include <cstdint>

// Interchangeable implementations of the three operations of a step, to put beside the engine's x87
// instructions. Each names itself as the benchmark names it.
namespace LoopVariants {

struct X87Sqrt {
    static constexpr const char* Name = "fsqrt";
    static long double Apply(long double x) { return ExtendedMath::SquareRoot(x); }
};

struct LibmSqrt {
    static constexpr const char* Name = "sqrtl";
    static long double Apply(long double x) { return std::sqrt(x); }
};

struct X87Sine {
    static constexpr const char* Name = "fsin";
    static long double Apply(long double x) { return ExtendedMath::Sine(x); }
};

#if defined(__i386__) || defined(__x86_64__)
// The same result as the engine's, with the out-of-range test on the argument instead of on fsin's status
// word: the test no longer waits for fsin to finish.
struct X87SineGuarded {
    static constexpr const char* Name = "fsin-guarded";
    static long double Apply(long double x)
    {
        if (std::fabs(x) >= 0x1p63L)
            return 0.0L;
        long double sine;
        asm("fsin" : "=t"(sine) : "0"(x));
        return sine;
    }
};

// fsin without any range test: what the test costs, for arguments that never need it.
struct X87SineUntested {
    static constexpr const char* Name = "fsin-untested";
    static long double Apply(long double x)
    {
        long double sine;
        asm("fsin" : "=t"(sine) : "0"(x));
        return sine;
    }
};
#endif

struct LibmSine {
    static constexpr const char* Name = "sinl";
    static long double Apply(long double x) { return std::sin(x); }
};

struct X87Round {
    static constexpr const char* Name = "fistp";
    static std::int32_t Apply(long double x) { return ExtendedMath::RoundToInt32(x); }
};

struct LibmLrint {
    static constexpr const char* Name = "lrintl";
    static std::int32_t Apply(long double x) { return static_cast<std::int32_t>(std::lrint(x)); }
};

// The cast after nearbyintl/rintl truncates, which on x87 means switching the control word twice.
struct LibmNearbyint {
    static constexpr const char* Name = "nearbyintl";
    static std::int32_t Apply(long double x) { return static_cast<std::int32_t>(std::nearbyint(x)); }
};

struct LibmRint {
    static constexpr const char* Name = "rintl";
    static std::int32_t Apply(long double x) { return static_cast<std::int32_t>(std::rint(x)); }
};

// Not a rounding at all: for a in [0, 1] with no term on one half it gives the same r.
struct CompareHalf {
    static constexpr const char* Name = "compare-half";
    static std::int32_t Apply(long double x) { return x > 0.5L ? 1 : 0; }
};

// The worker loop with the operations swapped, the stop check kept as the worker has it.
template <class Sqrt, class Sine, class Round>
std::int32_t Compute(const TThread& thread)
{
    std::int32_t sum = 0;
    for (std::int32_t i = 1; i <= BenchmarkSum::Steps; ++i) {
        if (thread.Terminated())
            break;
        sum += Round::Apply(std::fabs(Sine::Apply(Sqrt::Apply(static_cast<long double>(i)))));
    }
    return sum;
}

// Double precision, for scale only: the worker computes in extended precision.
inline std::int32_t ComputeInDouble(const TThread& thread)
{
    std::int32_t sum = 0;
    for (std::int32_t i = 1; i <= BenchmarkSum::Steps; ++i) {
        if (thread.Terminated())
            break;
        sum += static_cast<std::int32_t>(std::lrint(std::fabs(std::sin(std::sqrt(static_cast<double>(i))))));
    }
    return sum;
}

} // namespace LoopVariants
