#pragma once

#include "cli/compare/Comparison.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// compare BASE NEW --fail-on-regression=PERCENT: whether NEW is worse than BASE, by more than PERCENT and
// shown by the repeats (the U test's p below SignificantBelow), on a headline figure. For a CI job.
namespace RegressionGate {

inline constexpr int NoRegression = 0;
inline constexpr int Regressed = 1;
inline constexpr int CannotJudge = 2; // bad input, runs that cannot be compared, or too few repeats to tell

// The percentage as the option gives it ("5", "2.5", "5%"); nullopt unless a finite number, 0 or more.
std::optional<double> ParsePercent(const QString& text);

struct Verdict {
    int exitCode = NoRegression;
    QStringList messages; // for standard error: each regression, or why the runs cannot be judged
};

// The two runs after CompareRuns: base first.
Verdict Judge(const std::vector<ComparedRun>& runs, double percent);

} // namespace RegressionGate
