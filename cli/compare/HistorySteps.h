#pragma once

#include "cli/compare/Comparison.h"

#include <QString>

#include <vector>

// Performance steps in a history: lasting changes of a headline figure, told from noise by the same
// Mann-Whitney U test compare judges two runs with. The step's place is the split of the runs that leaves
// each side closest to its own median; the runs before it and those after it are the test's two samples.
// A step must hold on either side for at least StepFewestRuns runs and be at least StepSmallestPercent
// large, and StepOverSpread times a run's own spread (a standard deviation, from the differences of each
// run with the next). The place is chosen among n splits, the one that looks most like a step, so in pure
// noise its p is often below SignificantBelow: it is taken times the splits tried (Bonferroni), so that
// noise names no step. Each side of a step is searched again (binary segmentation), and each step found is
// placed again between its neighbours, so that a slow-down and its later fix are both named where they
// start.
inline constexpr int StepFewestRuns = 5;
inline constexpr double StepSmallestPercent = 3;
inline constexpr double StepOverSpread = 2;

struct Step {
    std::size_t run = 0; // the index of the first run after the step: one with a figure, measured quiet
    double before = NAN; // the median of the runs before it, back to the step before
    double after = NAN; // the median of the runs after it, up to the next step
    double pValue = NAN; // the U test's at the step's place, times the splits tried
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
