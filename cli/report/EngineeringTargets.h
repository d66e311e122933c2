#pragma once

#include "cli/report/RunReport.h"

#include <QString>

#include <cmath>
#include <vector>

// This program's own engineering targets, its developers' goals for it on a quiet machine, and which of
// them a run's medians met. They are for the developers' benchmark (the table that make bench prints),
// not a verdict on the machine of the person who ran it. A target whose figure the report does not hold
// is not measured, neither met nor missed.
struct Target {
    enum class Status { Met, Missed, NotMeasured, NotJudged }; // not judged: measured beside busy neighbours
    QString name; // "UI thread lag p99 at 100 workers"
    QString limit; // "<= 0.5 ms"
    double value = NAN;
    int decimals = 2; // of the value as the table shows it; 0 for a count
    Status status = Status::NotMeasured;
    QString why; // "not measured: <cause>" where a measurement it rests on could not be taken; empty otherwise
};

std::vector<Target> EngineeringTargets(const RunReport& report);
// How a target's standing reads, here and in the developers' benchmark alike.
inline constexpr const char* TargetMet = "met";
inline constexpr const char* TargetMissed = "MISSED";
QString StatusText(Target::Status status); // TargetMet, TargetMissed, "not measured", NotJudged
