#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QObject;

// Carries calls from worker threads into the UI thread and waits for them there.
//
// A worker enqueues its call and blocks until the UI thread has run it; calls run one at a time,
// in the order they came, from the event loop and from any modal loop inside it. An exception the call
// throws is carried back and rethrown in the worker. Once closed, no queued or later call runs: their
// workers wait until the process ends, so nothing reaches a window that is being torn down.
//
// Qt only wakes the UI thread; the queue is ours because Qt releases a blocked caller when it drops
// a pending call at shutdown, and that caller would then run on into a destroyed window.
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
    class WakeReceiver;

    UiHandOver() = default;
    bool Enqueue(PendingCall& call); // under mutex_; true when the UI thread needs a wake-up
    void Wake();                     // not under mutex_
    void RunQueued(); // in the UI thread, on a wake-up

    mutable std::mutex mutex_;
    std::mutex wakeMutex_; // guards receiver_'s life against posters; never held with mutex_ by a worker
    std::deque<PendingCall*> queue_;
    WakeReceiver* receiver_ = nullptr;
    bool closed_ = false;
    // The UI thread's id while the hand-over is open, none otherwise. Every call asks it first, so it is
    // read without mutex_: a worker preempted while holding mutex_ just to ask would stall the UI thread
    // at its next turn of the queue for as long as the worker waits for a processor.
    std::atomic<std::thread::id> openUiThread_{};
    bool running_ = false; // UI thread only: a call is running, so a nested wake-up leaves the queue alone
};
