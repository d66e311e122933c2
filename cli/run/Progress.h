#pragma once

#include <chrono>
#include <string>

// A progress bar on standard error, for a run that takes a minute or more; drawn only on a terminal,
// so that a log or a pipe gets no control characters. It is one line as wide as the terminal is at
// each drawing, and it erases itself before anything else is written to the terminal. It shows the time since
// the run was planned and, once a step is done, the time left as the steps done so far took.
class Progress {
public:
    explicit Progress(bool wanted);
    ~Progress();

    // How many steps the run has.
    void Plan(int steps);
    // The next step begins: what is being measured now.
    void Begin(const std::string& what);
    // Every step is done: the bar shows 100 % and is erased.
    void Finish();
    // Takes the bar off the terminal until the next step begins, so that a report can be written there.
    void Erase();

private:
    void Draw(int done, const std::string& what);

    const bool shown_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int steps_ = 1;
    int begun_ = 0;
    // The columns the drawn line takes, and the terminal's width then; 0: nothing drawn.
    int drawnLength_ = 0;
    int drawnWidth_ = 0;
};
