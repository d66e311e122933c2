#pragma once

#include <QObject>

#include <array>
#include <chrono>
#include <functional>

class QEventLoop;
class TMainForm;

// Drives the real main window from inside its own event loop and times what a user sees: when each
// result box is written and when ProcTime is. Every call runs in the UI thread; the waits run nested
// event loops, so the workers' calls into the UI thread go through as they do in the program.
class ProgramHarness : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    struct Times {
        double procTime = 0;  // seconds from the start to ProcTime being written (the first completion)
        int elapsedTicks = 0; // what ProcTime shows, in milliseconds
        std::array<double, 4> results{}; // seconds from the start to each result box being written
        double first = 0;     // earliest and latest of results
        double last = 0;
        double click = 0;      // seconds the UI thread spent in the press itself (creating the workers)
        double firstStart = 0; // seconds from the start to the first and the last worker thread running
        double lastStart = 0;
    };

    explicit ProgramHarness(TMainForm& form);

    // One press of StartButton with a real mouse click; returns once all four workers have finished.
    Times Press();
    // One worker started the way a press starts it, alone; its result is Thread1Result.
    Times LoneWorker();
    // presses clicks, one every spacing, then waits until every started worker has finished.
    void PressRepeatedly(int presses, std::chrono::milliseconds spacing);
    // Runs the event loop for the given time with nothing started.
    void Idle(std::chrono::milliseconds duration);

private:
    void Reset();
    void Click();
    void WaitUntil(const std::function<bool()>& done);
    void Written(int box);
    void ProcTimeWritten();
    Times Collect(int expectedResults) const;

    TMainForm& form_;
    bool recording_ = false;
    Clock::time_point start_;
    Clock::time_point clickEnd_;
    std::array<Clock::time_point, 4> resultAt_{};
    int resultsWritten_ = 0;
    Clock::time_point procTimeAt_{};
    bool procTimeWritten_ = false;
    std::function<bool()> done_;
    QEventLoop* waiting_ = nullptr;
};
