#pragma once

#include <cstdint>

// Milliseconds since the system started, as an unsigned 32-bit count that wraps at 2^32;
// differences are taken in the same wrap-around arithmetic.
std::uint32_t GetTickCount();

// Where the milliseconds come from; tests replace it to put the count anywhere, near a wrap for example.
using TickSource = std::uint64_t (*)();
TickSource SetTickSource(TickSource source);
std::uint64_t MillisecondsSinceBoot();
