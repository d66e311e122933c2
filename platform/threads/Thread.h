#pragma once

#include "platform/Object.h"

#include <atomic>
#include <memory>
#include <utility>

using TThreadMethod = std::function<void()>;

// A thread object whose body starts running on a new thread as soon as the object is created.
//
// Create it with TThread::Create<T>(): the object is fully built before its thread starts, so the
// thread never calls into a half-constructed class. Nothing joins the thread. When the body returns,
// still on that thread: FreeOnTerminate is read, the thread is marked finished, OnTerminate runs in
// the UI thread through Synchronize, and the object deletes itself if FreeOnTerminate was on.
// An error that escapes the body or that Synchronize carries back ends the program.
class TThread : public TObject {
public:
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    ~TThread() override = default;

    // The new object, built here, its thread started by the launcher thread (ThreadLauncher.h) without
    // this thread waiting. Where the system refuses a thread, the object is freed there and its body
    // never runs; creation returns normally all the same. A thread that turns FreeOnTerminate on may
    // free itself before the caller looks at the pointer.
    template <class T>
    static T* Create()
    {
        auto thread = std::make_unique<T>();
        // Taken before the hand-over: once running, the thread may free itself at any moment.
        T* const created = thread.get();
        Start(std::move(thread));
        return created;
    }

    void Terminate() noexcept { terminated_.store(true, std::memory_order_relaxed); }
    bool Terminated() const noexcept { return terminated_.load(std::memory_order_relaxed); }
    bool Finished() const noexcept { return finished_.load(std::memory_order_acquire); }

    // Runs method in the UI thread while this thread waits; rethrows what it threw.
    void Synchronize(const TThreadMethod& method);

    TNotifyEvent OnTerminate;
    bool FreeOnTerminate = false;

    // How a thread is started; a launcher throws std::system_error when the system refuses a thread.
    // Tests replace it to simulate the refusal.
    using Launcher = void (*)(void (*entry)(TThread*), TThread* thread);
    static Launcher SetLauncher(Launcher launcher);
    static void LaunchSystemThread(void (*entry)(TThread*), TThread* thread);

protected:
    TThread() = default;
    virtual void Execute() = 0;

private:
    friend class ThreadLauncher;

    static void Start(std::unique_ptr<TThread> thread);
    // On the launcher thread: the system thread started, or the object freed when the system refused one.
    static void StartNow(TThread* thread);
    static void Run(TThread* self);

    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    TThread* nextToStart_ = nullptr; // the launcher's list, linked through the objects: no allocation
};
