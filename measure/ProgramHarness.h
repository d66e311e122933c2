#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QEventLoop;
class TMainForm;

// Drives the real main window from inside its own event loop and times what a user sees: when each
// result box is written and when ProcTime is. Every call runs in the UI thread; the waits run nested
// event loops, so the workers' calls into the UI thread go through as they do in the program.
// Every text a worker writes into a result box is checked against the expected sum: a box is cleared
// before each measurement and a write changes it only when its text differs, so each distinct text
// written is seen.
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
        double firstEnd = 0;   // seconds from the start to the first and the last worker done, its
        double lastEnd = 0;    // completion notice run
        int workers = 0;       // how many workers ran
        std::vector<std::string> wrongResults; // one line for each result box that showed another sum
    };

    ProgramHarness(TMainForm& form, std::int32_t expectedSum);

    // One press of StartButton with a real mouse click; returns once all four workers have finished.
    Times Press();
    // One worker started the way a press starts it, alone; its result is Thread1Result.
    Times LoneWorker();
    // presses clicks one after another, as quick as the UI thread takes them; returns once every
    // started worker has finished.
    Times Presses(int presses);
    // presses clicks, one every spacing, then waits until every started worker has finished.
    Times PressRepeatedly(int presses, std::chrono::milliseconds spacing);
    // Runs the event loop for the given time with nothing started.
    void Idle(std::chrono::milliseconds duration);

private:
    void Reset();
    void Click();
    void WaitUntil(const std::function<bool()>& done);
    void Written(int box);
    void ProcTimeWritten();
    void WaitForWorkers(int workers);
    Times Collect(int expectedResults, int workers) const;

    TMainForm& form_;
    const QString expected_;
    std::vector<std::string> wrongResults_;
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
