/*
 * Draws a bar by rewriting one terminal line: Plan sets the number of steps, Begin draws the share
 * finished before the new step, and destruction wipes the line.
 */
#include "Progress.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int BarWidth = 30;
}

Progress::Progress(bool wanted)
    : shown_(wanted && isatty(STDERR_FILENO))
{
}

void Progress::Plan(int steps)
{
    // At least one, because Begin divides by it.
    steps_ = std::max(1, steps);
}

Progress::~Progress()
{
    Clear();
}

void Progress::Begin(const std::string& what)
{
    // With 4 steps the third call gives 2 done, 15 of 30 cells and 50%; calls beyond the plan stay
    // at 100%.
    const int done = std::min(begun_++, steps_);
    if (!shown_)
        return;
    const int filled = done * BarWidth / steps_;
    std::fprintf(stderr, "\r\033[K[%s%s] %3d%%  %s", std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(BarWidth - filled), '.').c_str(), done * 100 / steps_, what.c_str());
    std::fflush(stderr);
}

void Progress::Clear()
{
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}
