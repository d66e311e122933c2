#pragma once

#include <string>

// A progress bar on standard error, for a run that takes a minute or more; drawn only on a terminal,
// so that a log or a pipe gets no control characters.
class Progress {
public:
    explicit Progress(bool wanted);
    ~Progress();

    // How many steps the run has.
    void Plan(int steps);
    // The next step begins: what is being measured now.
    void Begin(const std::string& what);

private:
    void Clear();

    const bool shown_;
    int steps_ = 1;
    int begun_ = 0;
};
