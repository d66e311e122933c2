#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

class QAbstractEventDispatcher;
class QObject;

// Carries calls from worker threads into the UI thread and waits for them there.
//
// A worker enqueues its call and blocks until the UI thread has run it; calls run one at a time,
// in the order they came, from the event loop and from any modal loop inside it. An exception the call
// throws is carried back and rethrown in the worker. Once closed, no queued or later call runs: their
// workers wait until the process ends, so nothing reaches a window that is being torn down.
//
// The UI thread never waits on a worker here. Workers are low-priority threads that the scheduler may
// leave off a processor for a whole slice at any moment; a lock one of them held while preempted would
// hold the window back for as long. So the queue is a list that a worker links its call into with one
// atomic exchange, the wake-up is the event dispatcher's own (an atomic flag and a write to its
// descriptor, no lock), and the UI thread takes the whole list at once each time its event loop wakes.
// A worker waits on a semaphore of its own call, which the UI thread only posts. Qt's queued calls and
// posted events are not used: posting takes the thread's event-list lock, and Qt releases a blocked
// caller when it drops a pending call at shutdown, which would run on into a destroyed window.
class UiHandOver {
public:
    // The one hand-over of the process. It is never destroyed: workers may still wait on it while
    // the process exits.
    static UiHandOver& Instance();

    // Called in the UI thread once its QCoreApplication exists; calls queued before this then run.
    void Open();
    // Called in the UI thread when its event loop has ended, before QCoreApplication goes.
    void Close();

    // Runs the method in the UI thread and returns when it has run there; rethrows what it threw.
    // Called in the UI thread itself, it runs the method at once.
    void Call(const std::function<void()>& method);

    // Queues the method without waiting for it. False when the hand-over is not open.
    bool Post(std::function<void()> method);

    bool IsOpen() const;
    bool InUiThread() const;

private:
    struct PendingCall;
    static PendingCall* const ClosedMark; // the list's head once closed: no call is linked in after it

    UiHandOver() = default;
    // False once closed: the call is not queued. Sets wake when the list was empty, so that the UI
    // thread needs a wake-up.
    bool Enqueue(PendingCall& call, bool& wake);
    void Wake(); // any thread
    void RunQueued(); // in the UI thread, on a wake-up
    void TakeArrivals(); // in the UI thread: the list, oldest first, onto taken_

    // The calls queued and not yet taken, newest first, linked through the calls themselves; or the
    // mark of a closed hand-over.
    std::atomic<PendingCall*> arrivals_{nullptr};
    // The UI thread's dispatcher while open. A waker counts itself in before it reads it, and Close waits
    // for the count to fall to none before the dispatcher may go with the application.
    std::atomic<QAbstractEventDispatcher*> dispatcher_{nullptr};
    std::atomic<int> wakersInFlight_{0};
    std::atomic<bool> open_{false};
    // The UI thread's id while the hand-over is open, none otherwise.
    std::atomic<std::thread::id> openUiThread_{};
    // UI thread only.
    QObject* wakeContext_ = nullptr; // its life is the connection to the dispatcher's wake-ups; carries errors
    std::deque<PendingCall*> taken_; // taken from the list, not yet run, oldest first
    bool running_ = false; // a call is running, so a nested wake-up leaves the queue alone
    bool closed_ = false;
};
