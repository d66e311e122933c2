#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// A load of plain busy threads made as presses make workers: four a press, one press every spacing, each
// with the workers' floating-point mode, priority and slice, computing the sum once. No toolkit, no
// hand-over and no limit on how many compute at once. A thread of its own makes them, as the UI thread
// makes workers between taking events, so that whoever measures beside them only sleeps and wakes.
class PlainPresses {
public:
    PlainPresses(int presses, std::chrono::milliseconds spacing);
    ~PlainPresses() { Join(); }
    PlainPresses(const PlainPresses&) = delete;
    PlainPresses& operator=(const PlainPresses&) = delete;

    // True once every press is made and its threads are done.
    bool Done() const { return started_.load() && done_.load() == count_.load(); }

    // Waits for every thread; returns why some busy threads were not made, empty when all were.
    std::string Join();

private:
    void StartPresses(int presses, std::chrono::milliseconds spacing);

    std::vector<std::thread> busy_; // the starter's alone until it is joined
    std::string refusal_;
    std::atomic<int> count_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> started_{false};
    std::thread starter_; // last: it uses the members above
};
