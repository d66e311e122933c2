#include "ThreadLauncher.h"

#include "platform/threads/Thread.h"
#include "platform/threads/ThreadPriority.h"

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <system_error>
#include <thread>

namespace {

// The objects handed over and not yet taken, newest first, linked through the objects themselves.
std::atomic<TThread*> Handed{nullptr};
std::atomic<int> PendingCount{0};
std::atomic<bool> Serving{false};
sem_t Work;
std::once_flag Made;
// The name of the thread that made the launcher, the program's own; empty where it could not be read.
// Written once, before the launcher thread exists, so that every thread made after it reads it whole.
char ProgramName[16] = {};

} // namespace

void ThreadLauncher::Prepare()
{
    std::call_once(Made, [] {
        if (::pthread_getname_np(::pthread_self(), ProgramName, sizeof ProgramName) != 0)
            ProgramName[0] = '\0';
        if (::sem_init(&Work, 0, 0) != 0)
            return;
        try {
            std::thread(&ThreadLauncher::Serve).detach();
            Serving = true;
        } catch (const std::system_error&) {
            // No launcher: every creator starts its threads itself.
        }
    });
}

void ThreadLauncher::Hand(TThread* thread)
{
    Prepare();
    // Lowered, the launcher could only make threads as low as itself.
    if (!Serving.load() || !WorkersAreLowered()) {
        TThread::StartNow(thread);
        return;
    }
    ++PendingCount;
    TThread* newest = Handed.load(std::memory_order_relaxed);
    do
        thread->nextToStart_ = newest;
    while (!Handed.compare_exchange_weak(newest, thread, std::memory_order_release, std::memory_order_relaxed));
    // Posting never blocks: one atomic step, and a futex wake when the launcher sleeps.
    ::sem_post(&Work);
}

int ThreadLauncher::Pending()
{
    return PendingCount.load();
}

// Reversed into the order they were handed over in.
TThread* ThreadLauncher::OldestFirst(TThread* newestFirst)
{
    TThread* oldestFirst = nullptr;
    while (newestFirst) {
        TThread* const next = newestFirst->nextToStart_;
        newestFirst->nextToStart_ = oldestFirst;
        oldestFirst = newestFirst;
        newestFirst = next;
    }
    return oldestFirst;
}

void ThreadLauncher::NameAsProgram()
{
    if (ProgramName[0] != '\0')
        ::pthread_setname_np(::pthread_self(), ProgramName);
}

void ThreadLauncher::Serve()
{
    // Named, so that the one thread that lives as long as the program is not taken for a worker.
    ::pthread_setname_np(::pthread_self(), "launcher");
    for (;;) {
        while (::sem_wait(&Work) != 0) {
        }
        TThread* next = OldestFirst(Handed.exchange(nullptr, std::memory_order_acquire));
        // A setting changed since the last press takes effect before its threads are made.
        if (next)
            MatchWorkerNice();
        while (next) {
            TThread* const thread = next;
            next = thread->nextToStart_;
            thread->nextToStart_ = nullptr;
            TThread::StartNow(thread);
            --PendingCount;
        }
    }
}
