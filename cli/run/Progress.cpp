#include "Progress.h"

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int LongestBar = 30;
constexpr int DefaultColumns = 80;

// Asked at each drawing, so that a resize between two steps is followed.
int TerminalColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return DefaultColumns;
}

// 0:07, 12:34, 1:02:03.
std::string Duration(std::chrono::steady_clock::duration duration)
{
    const long seconds = long(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

} // namespace

Progress::Progress(bool wanted)
    : shown_(wanted && isatty(STDERR_FILENO))
{
}

Progress::~Progress()
{
    Erase();
}

void Progress::Plan(int steps)
{
    steps_ = std::max(1, steps);
    start_ = std::chrono::steady_clock::now();
}

void Progress::Begin(const std::string& what)
{
    Draw(std::min(begun_++, steps_), what);
}

void Progress::Finish()
{
    begun_ = steps_;
    Draw(steps_, "done");
    Erase();
}

void Progress::Draw(int done, const std::string& what)
{
    if (!shown_)
        return;
    Erase();
    // One column short of the width: a line that fills the last column leaves the cursor on the next
    // line in some terminals, where erasing the line would miss it.
    const int columns = TerminalColumns();
    const int room = columns - 1;
    const std::string percent = std::to_string(done * 100 / steps_) + '%';
    // Half of what is left beside the percentage goes to the bar, the rest to the step's name.
    const int bar = std::min(LongestBar, (room - 8) / 2);
    std::string line;
    if (bar >= 5) {
        const int filled = done * bar / steps_;
        line = '[' + std::string(std::size_t(filled), '#') + std::string(std::size_t(bar - filled), '.') + "] ";
    }
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    line += std::string(std::max(0, 4 - int(percent.size())), ' ') + percent + "  " + Duration(elapsed) + " elapsed";
    // Left, as the steps done so far took; nothing before the first is done.
    if (done > 0 && done < steps_)
        line += ", ~" + Duration(elapsed * (steps_ - done) / done) + " left";
    line += "  " + what;
    line.resize(std::size_t(std::max(0, std::min(int(line.size()), room))));
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawnLength_ = int(line.size());
    drawnWidth_ = columns;
}

void Progress::Erase()
{
    if (!shown_ || drawnLength_ == 0)
        return;
    // A terminal narrowed since the drawing (tmux, VTE) rewraps the line into more rows, with the
    // cursor on the last; those above it are erased too.
    const int columns = TerminalColumns();
    const int rows = columns < drawnWidth_ ? (drawnLength_ - 1) / columns + 1 : 1;
    std::string erase = "\r\033[K";
    for (int row = 1; row < rows; ++row)
        erase += "\033[A\033[K";
    std::fputs(erase.c_str(), stderr);
    std::fflush(stderr);
    drawnLength_ = 0;
}
