#include "Progress.h"

#include "cli/report/ReportNames.h"

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int LongestBar = 30;
constexpr int DefaultColumns = 80;
constexpr auto RedrawEvery = std::chrono::seconds(1);
// One column, three bytes: where a name is shortened.
constexpr const char* Shortened = "\u2026";

// Asked at each drawing, so that a resize between two steps is followed.
int TerminalColumns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return DefaultColumns;
}

// 0:07, 12:34, 1:02:03.
std::string Shown(Progress::Duration duration)
{
    const long seconds = long(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

// A repeat that measures how late the UI thread answers: the bar's own drawing, and the terminal's that
// follows it, would be among the disturbances it measures (a repeat of some 70 samples has its p99 in
// its second-latest). These repeats take about a second each, and the bar moves at each.
bool MeasuresLag(const std::string& measurement)
{
    return measurement.rfind(ReportNames::LagPrefix, 0) == 0 || measurement.rfind(ReportNames::BurstPrefix, 0) == 0;
}

// The section a measurement belongs to: "Lag" of "Lag/NiceZero/Workers:100".
std::string Section(const std::string& measurement)
{
    return measurement.substr(0, measurement.find('/'));
}

// The name in at most room columns, its end replaced by the mark where it is longer; names are ASCII.
std::string Fitted(const std::string& name, int room)
{
    if (int(name.size()) <= room)
        return name;
    if (room <= 0)
        return std::string();
    return name.substr(0, std::size_t(room - 1)) + Shortened;
}

} // namespace

Progress::Progress(bool wanted, Clock clock)
    : shown_(wanted && isatty(STDERR_FILENO))
    , clock_(std::move(clock))
    , start_(clock_())
{
    if (shown_)
        ticker_ = std::thread([this] { Tick(); });
}

Progress::~Progress()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable())
        ticker_.join();
    const std::lock_guard lock(mutex_);
    EraseLocked();
}

void Progress::Expect(const std::string& measurement, int repeats)
{
    const std::lock_guard lock(mutex_);
    expected_.emplace_back(measurement, repeats);
}

void Progress::Plan(int steps)
{
    const std::lock_guard lock(mutex_);
    steps_ = std::max(1, steps);
    start_ = clock_();
}

void Progress::Begin(const std::string& what)
{
    const std::lock_guard lock(mutex_);
    EndRepeat();
    current_ = what;
    currentStart_ = clock_();
    begun_ = std::min(begun_ + 1, steps_);
    erased_ = false;
    Draw();
}

void Progress::Finish()
{
    const std::lock_guard lock(mutex_);
    EndRepeat();
    begun_ = steps_;
    finished_ = true;
    current_ = "done";
    Draw();
    EraseLocked();
}

void Progress::Erase()
{
    const std::lock_guard lock(mutex_);
    EraseLocked();
}

std::optional<Progress::Duration> Progress::Left() const
{
    const std::lock_guard lock(mutex_);
    return LeftLocked();
}

std::string Progress::Line(int columns) const
{
    const std::lock_guard lock(mutex_);
    return LineLocked(columns);
}

void Progress::EndRepeat()
{
    if (current_.empty() || finished_)
        return;
    Taken& taken = taken_[current_];
    ++taken.repeats;
    taken.time += clock_() - currentStart_;
    current_.clear();
}

std::optional<Progress::Duration> Progress::PerRepeat(const std::string& measurement) const
{
    Taken own, section, all;
    for (const auto& [name, taken] : taken_) {
        for (Taken* sum :
             {&all, name == measurement ? &own : nullptr, Section(name) == Section(measurement) ? &section : nullptr})
            if (sum) {
                sum->repeats += taken.repeats;
                sum->time += taken.time;
            }
    }
    for (const Taken* sum : {&own, &section, &all})
        if (sum->repeats > 0)
            return sum->time / sum->repeats;
    return std::nullopt;
}

std::optional<Progress::Duration> Progress::LeftLocked() const
{
    if (finished_)
        return Duration::zero();
    if (!PerRepeat(std::string()))
        return std::nullopt;
    Duration left{};
    int counted = begun_;
    for (const auto& [name, repeats] : expected_) {
        const auto found = taken_.find(name);
        const int done = (found == taken_.end() ? 0 : found->second.repeats) + (name == current_ ? 1 : 0);
        const int remaining = std::max(0, repeats - done);
        left += *PerRepeat(name) * remaining;
        counted += remaining;
    }
    // Repeats no measurement was expected for, at the time of every repeat so far.
    left += *PerRepeat(std::string()) * std::max(0, steps_ - counted);
    // What the repeat under way has still to take, as its measurement's took.
    if (!current_.empty())
        left += std::max(Duration::zero(), *PerRepeat(current_) - (clock_() - currentStart_));
    return left;
}

std::string Progress::LineLocked(int columns) const
{
    // One column short of the width: a line that fills the last column leaves the cursor on the next
    // line in some terminals, where erasing the line would miss it.
    const int room = columns - 1;
    const Duration elapsed = clock_() - start_;
    const auto left = LeftLocked();
    // Done as time goes, where the time left is known, else as the repeats go.
    const double done = finished_ ? 1.0
                        : left    ? std::chrono::duration<double>(elapsed) / std::chrono::duration<double>(elapsed + *left)
                                  : double(std::max(0, begun_ - 1)) / steps_;
    // Neither 0 % nor 100 % while a time is left to say.
    const std::string percent = std::to_string(finished_ ? 100
                                               : left    ? std::clamp(int(done * 100), 1, 99)
                                                         : int(done * 100))
                                + '%';
    const std::string name = finished_ ? std::string("done") : current_;
    std::string times = std::string(std::size_t(std::max(0, 4 - int(percent.size()))), ' ') + percent + "  " + Shown(elapsed)
                        + " elapsed";
    if (left && !finished_)
        times += ", ~" + Shown(*left) + " left";
    times += "  ";
    // The name whole where the bar can give way for it, down to a quarter of the line; the bar is 3
    // columns more than its marks.
    const int bar = std::min(LongestBar, std::max((room - 8) / 4, room - 3 - int(times.size() + name.size())));
    std::string line;
    if (bar >= 5) {
        const int filled = std::clamp(int(done * bar), 0, bar);
        line = '[' + std::string(std::size_t(filled), '#') + std::string(std::size_t(bar - filled), '.') + "] ";
    }
    line += times;
    if (int(line.size()) >= room)
        return line.substr(0, std::size_t(std::max(0, room)));
    return line + Fitted(name, room - int(line.size()));
}

void Progress::Draw()
{
    if (!shown_)
        return;
    EraseLocked();
    const int columns = TerminalColumns();
    const std::string line = LineLocked(columns);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // The mark is three bytes and one column.
    drawnLength_ = int(line.size()) - (line.find(Shortened) == std::string::npos ? 0 : 2);
    drawnWidth_ = columns;
}

void Progress::EraseLocked()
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
    erased_ = true;
}

void Progress::Tick()
{
    // At the lowest priority of the process's threads: a turn of the bar never goes before the UI
    // thread or a worker on a shared core.
    setpriority(PRIO_PROCESS, id_t(gettid()), 19);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, RedrawEvery, [this] { return stopping_; });
        if (!stopping_ && !erased_ && !finished_ && !MeasuresLag(current_))
            Draw();
    }
}
