#pragma once

#include <cmath>
#include <cstdint>

// The three operations of the benchmark step in extended precision (long double: the x87 80-bit type
// on x86, 64-bit significand). On x86 they are the processor's own instructions: glibc's sinl does a
// careful argument reduction that costs four times as much and, for arguments this small, yields the
// same rounded terms. Elsewhere the standard library's long double functions stand in.
namespace ExtendedMath {

inline long double SquareRoot(long double x)
{
#if defined(__i386__) || defined(__x86_64__)
    long double root;
    asm("fsqrt" : "=t"(root) : "0"(x));
    return root;
#else
    return std::sqrt(x);
#endif
}

// Sine in radians; 0 where |x| >= 2^63, the range the x87 instruction leaves unreduced.
inline long double Sine(long double x)
{
#if defined(__i386__) || defined(__x86_64__)
    long double sine;
    unsigned short status;
    asm("fsin\n\tfnstsw %1" : "=t"(sine), "=a"(status) : "0"(x));
    return (status & 0x0400) ? 0.0L : sine; // C2 set: operand out of range, left unchanged
#else
    return std::fabs(x) >= 0x1p63L ? 0.0L : std::sin(x);
#endif
}

// Rounds to the nearest integer in the current rounding mode (round to nearest, ties to even).
inline std::int32_t RoundToInt32(long double x)
{
#if defined(__i386__) || defined(__x86_64__)
    std::int32_t rounded;
    asm("fistpl %0" : "=m"(rounded) : "t"(x) : "st");
    return rounded;
#else
    return static_cast<std::int32_t>(std::lrint(x));
#endif
}

} // namespace ExtendedMath
