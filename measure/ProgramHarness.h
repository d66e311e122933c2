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
// event loops, so the workers' calls into the UI thread go through as they do in the program. Every
// press is a click on StartButton, through the window's own handler; the run's globals are brought
// back to their start-up values first, so that each press times ProcTime as the program's first does.
// Every text a worker writes into a result box is checked against the expected sum: a box is cleared
// before each measurement and a write changes it only when its text differs, so each distinct text
// written is seen.
// A measurement waits for the workers that really started. One whose workers the system refused, or
// that a termination signal cut short, says so in failure and has no figures; after such a signal no
// measurement presses again.
class ProgramHarness : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    struct Times {
        double procTime = 0; // seconds from the start to ProcTime being written (the first completion)
        int elapsedTicks = 0; // what ProcTime shows, in milliseconds
        std::array<double, 4> results{}; // seconds from the start to each result box being written
        double first = 0; // earliest and latest of results
        double last = 0;
        double click = 0; // seconds the UI thread spent in the press itself (creating the workers)
        double firstStart = 0; // seconds from the start to the first and the last worker thread running
        double lastStart = 0;
        double firstEnd = 0; // seconds from the start to the first and the last worker done, its
        double lastEnd = 0; // completion notice run
        int workers = 0; // how many workers ran
        std::vector<std::string> wrongResults; // one line for each result box that showed another sum
        std::string failure; // why the measurement did not complete, its times unset; empty when it did
    };

    ProgramHarness(TMainForm& form, std::int32_t expectedSum);

    // Waits until the main window is shown; false when it was not within a few seconds.
    static bool WaitUntilShown(TMainForm& form);

    // One press of StartButton with a real mouse click; returns once all four workers have finished.
    Times Press();
    // One press that starts its first worker alone, the others held back; its result is Thread1Result.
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
    // Runs the event loop until done; false when a termination signal ended the wait first.
    bool WaitUntil(const std::function<bool()>& done);
    void Written(int box);
    void ProcTimeWritten();
    // Waits for the workers started since the reset, then times them; pressed is false when the
    // presses were cut short.
    Times Finish(int expectedResults, bool pressed);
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
