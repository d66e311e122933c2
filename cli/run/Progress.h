#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A progress bar on standard error, for a run that takes a minute or more; drawn only on a terminal,
// so that a log or a pipe gets no control characters. It is one line as wide as the terminal is at
// each drawing, and it erases itself before anything else is written to the terminal. It shows the time
// since the run was planned and, once a repeat is done, the time left: each measurement's repeats left at
// the time its own repeats took, one not begun yet at the time its section's took (the loads of a section
// take alike), else at the time of every repeat so far. The name of what is measured is shortened, with a
// mark, where the line has no room for it.
//
// The time moves during a long repeat: a thread of the bar's own redraws it once a second. Not a timer of
// the UI thread, whose lag is what the run measures, nor the measuring loop, which has no turn inside a
// repeat; the thread sleeps at the lowest priority between drawings, exists only while the bar is drawn on
// a terminal, writes about a hundred bytes a second, and keeps still while a repeat measures lag.
class Progress {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Duration = std::chrono::steady_clock::duration;

    // The clock is the run's own but for a test of the estimate.
    explicit Progress(bool wanted, Clock clock = &std::chrono::steady_clock::now);
    ~Progress();

    // A measurement the run will make, with its repeats, in the order they are made.
    void Expect(const std::string& measurement, int repeats);
    // How many repeats the run has in all.
    void Plan(int steps);
    // The next repeat begins: of what is being measured now.
    void Begin(const std::string& what);
    // Every step is done: the bar shows 100 % and is erased.
    void Finish();
    // Takes the bar off the terminal until the next step begins, so that a report can be written there.
    void Erase();

    // The time left as the repeats done so far took; nullopt before the first is done.
    std::optional<Duration> Left() const;
    // The bar's line for a terminal this wide: never wider than columns - 1.
    std::string Line(int columns) const;

private:
    struct Taken {
        int repeats = 0;
        Duration time{};
    };

    std::optional<Duration> LeftLocked() const;
    std::string LineLocked(int columns) const;
    std::optional<Duration> PerRepeat(const std::string& measurement) const;
    void EndRepeat();
    void Draw();
    void EraseLocked();
    void Tick();

    const bool shown_;
    const Clock clock_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread ticker_;
    bool stopping_ = false;
    bool erased_ = true; // off the terminal until the next step begins
    std::chrono::steady_clock::time_point start_;
    int steps_ = 1;
    int begun_ = 0;
    bool finished_ = false;
    std::vector<std::pair<std::string, int>> expected_;
    std::map<std::string, Taken> taken_;
    std::string current_;
    std::chrono::steady_clock::time_point currentStart_;
    // The columns the drawn line takes, and the terminal's width then; 0: nothing drawn.
    int drawnLength_ = 0;
    int drawnWidth_ = 0;
};
