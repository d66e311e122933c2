#pragma once

#include "cli/report/BusyNeighbours.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

class RunReport;

// What a run's figures mean for the person who ran it, on that machine, in thresholds a person feels: a
// frame at 60 Hz for the window's lag, the 100 ms after which a person notices a wait for an answer, and
// the machine's own plain threads for the scaling. Never this program's engineering targets
// (EngineeringTargets.h): those are goals for its developers, not a verdict on anyone's machine.
struct Finding {
    enum class Standing { NotMeasured, Good, Missed, Failed, NotJudged };
    QString what; // "Smooth while the workers compute"
    QString figure; // "lag p99 0.43 ms, at 32 workers (4 x cores)"; "-" where not measured
    QString threshold; // "a frame at 60 Hz: 16.7 ms"
    QString meaning; // "the window stays smooth while the workers compute: ..."
    Standing standing = Standing::NotMeasured;
};

struct Verdict {
    enum class Level { Good, Caution, Failed };
    Level level = Level::Failed;
    QString headline; // "Works, with reservations, on host-a: 1 of 4 findings missed."
    QStringList meanings; // each finding's meaning as a sentence
    std::vector<Finding> findings;
    QStringList errors; // ErrorLines
    std::vector<BusyMeasurement> busy;
    QString busyBanner; // every measurement made beside busy neighbours (BusyEffect says what that does); empty when none

    bool SumsRight() const { return !findings.empty() && findings.front().standing == Finding::Standing::Good; }
};

Verdict JudgeReport(const RunReport& report);

// The visible word of a standing, so that a reader needs no colour to tell them apart: "✓ yes", "✗ no",
// "✗ FAILED", "not measured", NotJudged; and its name, which the page's style colours: "good", "missed",
// "failed", "unmeasured", "unjudged".
QString StandingMark(Finding::Standing standing);
QString StandingName(Finding::Standing standing);

// A frame at 60 Hz, and the wait after which a person notices that an answer is late.
inline constexpr double FrameMilliseconds = 1000.0 / 60;
inline constexpr double NoticedWaitMilliseconds = 100;
// The speed-up against the machine's plain threads below which the workers waste its cores: a fifth
// slower is about where a person tells two waits apart.
inline constexpr double LeastVsPlain = 0.8;

// The most extreme median of a figure over the quiet measurements, and which; the measurements beside busy
// neighbours that hold the figure, apart: they are never judged. beyond(value, extreme) says whether value
// goes past the extreme so far (NaN at first).
struct Extreme {
    double value = NAN;
    QString measurement;
    QStringList busy;
    QStringList unmeasured; // the cause of each measurement that could not be taken (RunReport::Measurement::NotMeasured)
};
Extreme ExtremeOf(const RunReport& report, const QStringList& measurements, const char* figure,
                  const std::function<bool(double, double)>& beyond);

// The lowest speed-up against the plain threads' over the quiet press counts.
Extreme LowestVsPlain(const RunReport& report);
