#pragma once

#include <cstdint>

// The sum every worker must show: how many of the steps 1 .. 2,000,000 have |sin √i| above one half.
// It is counted independently, from where the sine crosses one half, by the engine's tests; a machine,
// compiler or floating-point mode that computes anything else is measuring other work.
inline constexpr std::int32_t ExpectedSum = 1'332'384;
