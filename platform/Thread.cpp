#include "Thread.h"

#include "BusyThreadLimit.h"
#include "FatalError.h"
#include "FloatingPointMode.h"
#include "ThreadPriority.h"
#include "UiHandOver.h"

#include <cerrno>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <system_error>

namespace {

std::atomic<TThread::Launcher> CurrentLauncher{&TThread::LaunchSystemThread};

struct Launch {
    void (*entry)(TThread*);
    TThread* thread;
};

void* RunLaunch(void* started)
{
    const Launch launch = *static_cast<Launch*>(started);
    delete static_cast<Launch*>(started);
    launch.entry(launch.thread);
    return nullptr;
}

// A new thread is started as a batch thread, which the scheduler never lets take a processor from a
// running thread: started as the UI thread's equal, it would take the UI thread's processor at once,
// and once it had lowered itself the UI thread would still wait for the next scheduler tick to get
// it back. The new thread makes itself a normal, lowered worker first thing (ThreadPriority.h).
int CreateDetached(Launch* launch, bool asBatch)
{
    pthread_attr_t attributes;
    if (const int failed = pthread_attr_init(&attributes))
        return failed;
    int failed = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (!failed && asBatch) {
        const sched_param priority{};
        failed = pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
        if (!failed)
            failed = pthread_attr_setschedpolicy(&attributes, SCHED_BATCH);
        if (!failed)
            failed = pthread_attr_setschedparam(&attributes, &priority);
    }
    pthread_t created;
    if (!failed)
        failed = pthread_create(&created, &attributes, &RunLaunch, launch);
    pthread_attr_destroy(&attributes);
    return failed;
}

} // namespace

void TThread::LaunchSystemThread(void (*entry)(TThread*), TThread* thread)
{
    auto launch = std::make_unique<Launch>(Launch{entry, thread});
    int failed = CreateDetached(launch.get(), true);
    // A system that will not start a batch thread still starts a plain one.
    if (failed == EPERM || failed == EINVAL || failed == ENOTSUP)
        failed = CreateDetached(launch.get(), false);
    if (failed)
        throw std::system_error(failed, std::generic_category(), "cannot start a thread");
    launch.release(); // the thread's now
}

TThread::Launcher TThread::SetLauncher(Launcher launcher)
{
    // Null brings back the system launcher, so Start always has one to call.
    return CurrentLauncher.exchange(launcher ? launcher : &LaunchSystemThread);
}

bool TThread::Start(std::unique_ptr<TThread> thread)
{
    try {
        CurrentLauncher.load()(&TThread::Run, thread.get());
    } catch (const std::system_error&) {
        return false; // no thread, so no body and no notice; the object goes with the unique_ptr
    }
    // The object may already have deleted itself; release() only drops the pointer.
    thread.release(); // from here the thread owns itself
    return true;
}

void TThread::Run(TThread* self)
{
    SetWorkerThreadFloatingPointMode();
    LowerWorkerThreadPriority();
    try {
        {
            const BusyThreadLimit::Turn turn;
            self->Execute();
        }
        const bool freeIt = self->FreeOnTerminate;
        self->finished_.store(true, std::memory_order_release);
        if (self->OnTerminate)
            self->Synchronize([self] { self->OnTerminate(self); });
        if (freeIt)
            delete self;
    } catch (...) {
        ReportUnhandledError();
    }
}

void TThread::Synchronize(const TThreadMethod& method)
{
    UiHandOver::Instance().Call(method);
}
