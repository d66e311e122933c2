/*
 * Carries a thread object through its life: Start gives it to the launcher, StartNow makes its
 * system thread, and Run is that thread's whole course. Ownership moves along the same path, so
 * the object is freed either in StartNow, when the system refuses a thread, or at the end of Run.
 */
#include "platform/threads/Thread.h"

#include "platform/fatal/FatalError.h"
#include "platform/threads/BusyThreadLimit.h"
#include "platform/threads/FloatingPointMode.h"
#include "platform/threads/ThreadLauncher.h"
#include "platform/threads/ThreadPriority.h"
#include "platform/threads/UiHandOver.h"

#include <system_error>
#include <thread>

namespace {
std::atomic<TThread::Launcher> CurrentLauncher{&TThread::LaunchSystemThread};
}

void TThread::LaunchSystemThread(void (*entry)(TThread*), TThread* thread)
{
    std::thread(entry, thread).detach();
}

TThread::Launcher TThread::SetLauncher(Launcher launcher)
{
    // Null brings back the system launcher, so the stored pointer is never null when StartNow
    // calls it.
    return CurrentLauncher.exchange(launcher ? launcher : &LaunchSystemThread);
}

void TThread::Start(std::unique_ptr<TThread> thread)
{
    ThreadLauncher::Hand(thread.release()); // from here the launcher, then the thread, owns it
}

void TThread::StartNow(TThread* thread)
{
    try {
        CurrentLauncher.load()(&TThread::Run, thread);
    } catch (const std::system_error&) {
        delete thread; // no thread, so no body and no notice
    }
}

void TThread::Run(TThread* self)
{
    ThreadLauncher::NameAsProgram();
    SetWorkerThreadFloatingPointMode();
    // Comes before the turn: it records the core owed, which the branch below settles or forgets.
    LowerWorkerThreadPriority();
    try {
        {
            // The scope gives the place up before OnTerminate, so waiting for the UI thread there
            // holds back no other worker.
            const BusyThreadLimit::Turn turn;
            if (turn.Waited())
                ForgetTheCoreOwed();
            else
                GiveTheCoreBackToComputeLowered();
            self->Execute();
        }
        // Copied before OnTerminate runs, so a handler that changes the flag no longer affects the
        // deletion below.
        const bool freeIt = self->FreeOnTerminate;
        // Pairs with the acquire in Finished(): whoever reads true also sees what Execute wrote.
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
