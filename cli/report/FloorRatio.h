#pragma once

#include <QString>

#include <optional>

class RunReport;

// Below this the machine's floor is the cost of waking a thread, a few microseconds that a timer's slack
// alone changes tenfold: a ratio over it ("p99 / floor 217.6" over a 10 µs floor) is no finding.
inline constexpr double SmallestFloorMs = 0.01;

// Why the ratio of the program's lag over the machine's floor is not shown for this measurement (the
// floor figure it divides by is below SmallestFloorMs), or nullopt where it means what it says; ratio is
// one of ReportNames::Floor's ratios.
std::optional<QString> FloorRatioNotShown(const RunReport& report, const QString& measurement, const char* ratio);
