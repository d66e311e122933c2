#pragma once

#include "cli/report/RunReport.h"

#include <QString>

#include <cmath>
#include <vector>

// What a run says in one line: whether every sum was right, and which of the program's targets its
// medians met. A target whose figure the report does not hold is not measured, neither met nor missed.
struct Target {
    enum class Status { Met, Missed, NotMeasured };
    QString name; // "UI thread lag p99 at 100 workers"
    QString limit; // "<= 0.5 ms"
    double value = NAN;
    Status status = Status::NotMeasured;
};

struct Verdict {
    bool sumsRight = false;
    int errors = 0;
    std::vector<Target> targets;

    QString Summary() const; // "Every sum right; 2 of 5 targets met, 1 missed, 2 not measured."
};

Verdict JudgeReport(const RunReport& report);
