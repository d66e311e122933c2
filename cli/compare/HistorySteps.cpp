#include "HistorySteps.h"

#include "cli/compare/MannWhitney.h"
#include "cli/report/RunReport.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

struct Quiet {
    std::size_t run; // its index in the history
    double figure;
};

double Median(const std::vector<Quiet>& points, std::size_t from, std::size_t to)
{
    std::vector<double> values;
    for (std::size_t index = from; index < to; ++index)
        values.push_back(points[index].figure);
    return RunReport::Quantile(values, 0.5);
}

// The step's place in points[from, to): the split, at least StepFewestRuns from either end, that leaves
// each side closest to its own median; and the U test's p between the sides, taken times the splits tried.
// The test's own smallest p would not place it: it favours the more even split, and puts a step of 120
// runs and 80 a run early.
std::pair<std::size_t, double> BestSplit(const std::vector<Quiet>& points, std::size_t from, std::size_t to)
{
    const std::size_t fewest = std::size_t(StepFewestRuns);
    double bestCost = INFINITY;
    std::size_t bestSplit = from + fewest;
    std::size_t tried = 0;
    for (std::size_t split = from + fewest; split + fewest <= to; ++split, ++tried) {
        double cost = 0;
        for (const auto& [begin, end] : {std::pair{from, split}, std::pair{split, to}}) {
            const double median = Median(points, begin, end);
            for (std::size_t index = begin; index < end; ++index)
                cost += std::abs(points[index].figure - median);
        }
        if (cost < bestCost) {
            bestCost = cost;
            bestSplit = split;
        }
    }
    std::vector<double> before;
    std::vector<double> after;
    for (std::size_t index = from; index < to; ++index)
        (index < bestSplit ? before : after).push_back(points[index].figure);
    return {bestSplit, std::min(1.0, MannWhitneyPValue(before, after) * double(tried))};
}

// The best split of points[from, to) into two sides of at least StepFewestRuns each, where it is a step;
// then the same either side of it.
void Segment(const std::vector<Quiet>& points, std::size_t from, std::size_t to, double spreadPercent, std::vector<Step>& steps)
{
    const std::size_t fewest = std::size_t(StepFewestRuns);
    if (to - from < 2 * fewest)
        return;
    const auto [bestSplit, p] = BestSplit(points, from, to);
    if (!(p < SignificantBelow))
        return;
    // Its size from the runs next to it: a side that holds another step (a slow-down, then its fix) has a
    // median anywhere between the two levels.
    const std::size_t near = 2 * fewest;
    Step step{points[bestSplit].run, Median(points, std::max(from, bestSplit - std::min(bestSplit, near)), bestSplit),
              Median(points, bestSplit, std::min(to, bestSplit + near)), p};
    if (!(std::abs(step.ChangePercent()) >= std::max(StepSmallestPercent, StepOverSpread * spreadPercent)))
        return;
    Segment(points, from, bestSplit, spreadPercent, steps);
    steps.push_back(step);
    Segment(points, bestSplit, to, spreadPercent, steps);
}

// A run's own spread, as a standard deviation in percent of the runs' median: from the differences of
// each run with the next, which a step changes only once, so that neither a slow-down nor its fix
// later widens it.
double SpreadPercent(const std::vector<Quiet>& points)
{
    if (points.size() < 2)
        return 0;
    std::vector<double> values;
    std::vector<double> differences;
    for (std::size_t index = 0; index < points.size(); ++index) {
        values.push_back(points[index].figure);
        if (index > 0)
            differences.push_back(std::abs(points[index].figure - points[index - 1].figure));
    }
    return 1.4826 * RunReport::Quantile(differences, 0.5) / std::sqrt(2.0) / std::abs(RunReport::Quantile(values, 0.5)) * 100;
}

} // namespace

std::vector<Step> FindSteps(const std::vector<double>& figures, const std::vector<bool>& busy)
{
    std::vector<Quiet> points;
    for (std::size_t run = 0; run < figures.size(); ++run)
        if (std::isfinite(figures[run]) && !(run < busy.size() && busy[run]))
            points.push_back({run, figures[run]});
    std::vector<Step> steps;
    Segment(points, 0, points.size(), SpreadPercent(points), steps);
    // Once all are known, each placed again between its neighbours, where no other step blurs its
    // sides (the first split of a slow-down and its fix may fall a few runs off), and measured there.
    std::vector<std::size_t> at; // each step's place among the points
    for (const Step& step : steps)
        at.push_back(std::size_t(
            std::find_if(points.begin(), points.end(), [&step](const Quiet& point) { return point.run == step.run; })
            - points.begin()));
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const std::size_t from = index > 0 ? at[index - 1] : 0;
        const std::size_t to = index + 1 < steps.size() ? at[index + 1] : points.size();
        const auto [split, p] = BestSplit(points, from, to);
        if (to - from >= 2 * std::size_t(StepFewestRuns) && p < SignificantBelow) {
            at[index] = split;
            steps[index].run = points[split].run;
            steps[index].pValue = p;
        }
        steps[index].before = Median(points, from, at[index]);
        steps[index].after = Median(points, at[index], to);
    }
    return steps;
}

std::vector<Step> FindSteps(const std::vector<ComparedRun>& runs, double ComparedRun::*figure, bool ComparedRun::*busy)
{
    std::vector<double> figures;
    std::vector<bool> busyRuns;
    for (const ComparedRun& run : runs) {
        figures.push_back(run.*figure);
        busyRuns.push_back(run.*busy);
    }
    return FindSteps(figures, busyRuns);
}

QString StepText(const Step& step)
{
    return QStringLiteral("%1 % (%2 -> %3 sums/s, U test over the runs either side: p %4)")
        .arg(QString::asprintf("%+.1f", step.ChangePercent()), QString::number(step.before, 'g', 4),
             QString::number(step.after, 'g', 4),
             step.pValue < 0.0001 ? PValueText(step.pValue) : QStringLiteral("= ") + PValueText(step.pValue));
}

QStringList StepLines(const std::vector<ComparedRun>& runs)
{
    QStringList lines;
    for (const auto& [figure, busy, name] :
         {std::tuple{&ComparedRun::perCore, &ComparedRun::perCoreBusy, "Per core"},
          std::tuple{&ComparedRun::wholeMachine, &ComparedRun::wholeMachineBusy, "Whole machine"}})
        for (const Step& step : FindSteps(runs, figure, busy))
            lines << QStringLiteral("%1 stepped at %2: %3").arg(QLatin1String(name), runs[step.run].label, StepText(step));
    return lines;
}
