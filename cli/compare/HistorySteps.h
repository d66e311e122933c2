#pragma once

#include "cli/compare/Comparison.h"

#include <QString>

#include <vector>

// Performance steps in a history: lasting changes of a headline figure, told from noise by the same
// Mann-Whitney U test compare judges two runs with. The runs before a step and those after it are the two
// samples; a step must hold on either side for at least StepFewestRuns runs and be at least
// StepSmallestPercent large. A history of n runs offers n candidate splits, and the smallest of n p-values
// of pure noise is often below SignificantBelow: the best split's p is taken times the splits tried
// (Bonferroni), so that noise of any spread names no step. Found splits are searched again on either side
// (binary segmentation), so that a history with two steps names both.
inline constexpr int StepFewestRuns = 5;
inline constexpr double StepSmallestPercent = 3;

struct Step {
    std::size_t run = 0; // the index of the first run after the step: one with a figure, measured quiet
    double before = NAN; // the median of the runs before it, back to the step before
    double after = NAN; // the median of the runs after it, up to the next step
    double pValue = NAN; // the U test's, times the splits tried
    double ChangePercent() const { return (after / before - 1) * 100; }
};

// The steps of one figure, run by run: NaN where a run has no figure; busy runs take no part. Oldest first.
std::vector<Step> FindSteps(const std::vector<double>& figures, const std::vector<bool>& busy);

// The steps of a history's figure (ComparedRun::perCore or ::wholeMachine), busy runs left out.
std::vector<Step> FindSteps(const std::vector<ComparedRun>& runs, double ComparedRun::*figure, bool ComparedRun::*busy);

// "-17.0 % (9.10e6 -> 7.55e6 sums/s, p = 0.0001)", as the page and the text say a step.
QString StepText(const Step& step);

// A history's steps of per core and whole machine, a line each: "Per core stepped at run 31 (...): -17.0 % ...".
QStringList StepLines(const std::vector<ComparedRun>& runs);
