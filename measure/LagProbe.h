#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Measures how late the UI thread's event loop takes an event that another thread posts, as an input
// event from the display would be: a probe thread at normal priority posts an event, noting when, every
// period, and the UI thread records how long each one waited; the events arrive in the order they were
// posted, so the UI thread takes their times in that order. The probe does not wait for the answer,
// so a probe starved of its core takes fewer samples but never makes one look worse.
class LagProbe : public QObject {
public:
    explicit LagProbe(std::chrono::microseconds period = std::chrono::microseconds(1000));
    ~LagProbe() override;

    void Start();
    // Stops posting, takes the events still queued, and returns the lags in milliseconds.
    std::vector<double> Stop();
    // Stops posting alone, from any thread: for a caller that can no longer reach the UI thread, whose
    // loop has ended. The events still queued are never taken.
    void StopPosting();

protected:
    void customEvent(QEvent* event) override;

private:
    const std::chrono::microseconds period_;
    std::atomic<bool> stop_{false};
    std::atomic<long> posted_{0};
    long received_ = 0;
    std::mutex sleepMutex_; // the poster's sleep between posts, which Stop cuts short
    std::condition_variable stopped_;
    std::thread poster_;
    std::mutex mutex_;
    std::deque<std::chrono::steady_clock::time_point> postedAt_; // of the events not yet taken
    std::vector<double> lags_;
};
