#pragma once

#include "platform/threads/UiHandOver.h"

#include <benchmark/benchmark.h>

// Whether a UI thread runs an event loop that takes hand-over calls, as the benchmarks that go through it
// need; when none does, the benchmark is skipped, saying so.
inline bool UiThreadServed(benchmark::State& state)
{
    if (UiHandOver::Instance().IsOpen())
        return true;
    state.SkipWithError("the hand-over is not open: no UI thread runs an event loop");
    return false;
}
