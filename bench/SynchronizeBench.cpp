// One Synchronize call from a worker to the UI thread and back, while the UI thread sits in its Qt
// event loop; beside it Qt's own blocking call and a bare condition-variable hand-off, for scale.

#include "IdleThread.h"
#include "UiThreadServed.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

bool InEventLoopThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Every call must have run, or the time means nothing.
bool CheckAllRan(benchmark::State& state, std::int64_t calls)
{
    state.SetItemsProcessed(calls);
    if (calls == static_cast<std::int64_t>(state.iterations()))
        return true;
    state.SkipWithError("a call did not run");
    return false;
}

// ... and in the UI thread.
void CheckCalls(benchmark::State& state, std::int64_t calls, bool allInUiThread)
{
    if (CheckAllRan(state, calls) && !allInUiThread)
        state.SkipWithError("a call ran outside the UI thread");
}

void SynchronizeRoundTrip(benchmark::State& state)
{
    if (!UiThreadServed(state))
        return;
    TIdleThread thread;
    std::int64_t calls = 0; // written by the UI thread, read here after the hand-over's lock
    bool allInUiThread = true;
    const TThreadMethod method = [&] {
        ++calls;
        allInUiThread = allInUiThread && InEventLoopThread();
    };
    for (auto _ : state)
        thread.Synchronize(method);
    CheckCalls(state, calls, allInUiThread);
}

// What the hand-over does not use, because it releases the caller when Qt drops the call at shutdown.
void BlockingQueuedConnection(benchmark::State& state)
{
    std::int64_t calls = 0;
    bool allInUiThread = true;
    for (auto _ : state)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                ++calls;
                allInUiThread = allInUiThread && InEventLoopThread();
            },
            Qt::BlockingQueuedConnection);
    CheckCalls(state, calls, allInUiThread);
}

// The floor: a request and a reply between two threads through one mutex and condition variable,
// no event loop in between.
class PingPong {
public:
    PingPong()
        : server_([this] { Serve(); })
    {
    }
    ~PingPong()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        server_.join();
    }
    PingPong(const PingPong&) = delete;
    PingPong& operator=(const PingPong&) = delete;

    void RoundTrip()
    {
        std::unique_lock lock(mutex_);
        ++requested_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return served_ == requested_; });
    }

    std::int64_t Served()
    {
        std::lock_guard lock(mutex_);
        return served_;
    }

private:
    void Serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || served_ != requested_; });
            if (stop_)
                return;
            served_ = requested_;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t requested_ = 0;
    std::int64_t served_ = 0;
    bool stop_ = false;
    std::thread server_; // last: it starts serving at once
};

void ConditionVariablePingPong(benchmark::State& state)
{
    PingPong pingPong;
    for (auto _ : state)
        pingPong.RoundTrip();
    CheckAllRan(state, pingPong.Served());
}

BENCHMARK(SynchronizeRoundTrip)->Name("Synchronize/RoundTrip")->Unit(benchmark::kMicrosecond)->UseRealTime();
// Four workers finishing together queue behind one another; the time is wall time over all their calls.
BENCHMARK(SynchronizeRoundTrip)->Name("Synchronize/RoundTrip")->Unit(benchmark::kMicrosecond)->UseRealTime()->Threads(4);
BENCHMARK(BlockingQueuedConnection)->Name("Qt/BlockingQueuedConnection")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ConditionVariablePingPong)->Name("CondVar/PingPong")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
