#pragma once

#include "platform/threads/Thread.h"

// A thread object that is never started: it lends the benchmarks the real stop flag and the real
// Synchronize without a body of its own.
class TIdleThread final : public TThread {
protected:
    void Execute() override {}
};
