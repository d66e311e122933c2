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

// The best split of points[from, to) into two sides of at least StepFewestRuns each, where it is a step;
// then the same either side of it.
void Segment(const std::vector<Quiet>& points, std::size_t from, std::size_t to, std::vector<Step>& steps)
{
    const std::size_t fewest = std::size_t(StepFewestRuns);
    if (to - from < 2 * fewest)
        return;
    // The step's place: the split that leaves each side closest to its own median. The U test's smallest p
    // would not do: it favours the more even split, and puts a step of 120 runs and 80 a run early.
    double bestCost = INFINITY;
    std::size_t bestSplit = 0;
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
    const double bestP = MannWhitneyPValue(before, after);
    const double corrected = std::min(1.0, bestP * double(tried));
    if (!(corrected < SignificantBelow))
        return;
    Step step{points[bestSplit].run, Median(points, from, bestSplit), Median(points, bestSplit, to), corrected};
    // Larger than the runs' own spread about their side's median, too: a step within a run's noise is none
    // a reader could see in any one run.
    std::vector<double> deviations;
    for (std::size_t index = from; index < to; ++index)
        deviations.push_back(std::abs(points[index].figure - (index < bestSplit ? step.before : step.after)) / step.before
                             * 100);
    const double spreadPercent = 1.4826 * RunReport::Quantile(deviations, 0.5);
    if (!(std::abs(step.ChangePercent()) >= std::max(StepSmallestPercent, StepOverSpread * spreadPercent)))
        return;
    Segment(points, from, bestSplit, steps);
    steps.push_back(step);
    Segment(points, bestSplit, to, steps);
}

} // namespace

std::vector<Step> FindSteps(const std::vector<double>& figures, const std::vector<bool>& busy)
{
    std::vector<Quiet> points;
    for (std::size_t run = 0; run < figures.size(); ++run)
        if (std::isfinite(figures[run]) && !(run < busy.size() && busy[run]))
            points.push_back({run, figures[run]});
    std::vector<Step> steps;
    Segment(points, 0, points.size(), steps);
    // Each side's median up to the neighbouring steps, once all are known.
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const auto at = [&points](std::size_t run) {
            return std::size_t(
                std::find_if(points.begin(), points.end(), [run](const Quiet& point) { return point.run == run; })
                - points.begin());
        };
        const std::size_t from = index > 0 ? at(steps[index - 1].run) : 0;
        const std::size_t split = at(steps[index].run);
        const std::size_t to = index + 1 < steps.size() ? at(steps[index + 1].run) : points.size();
        steps[index].before = Median(points, from, split);
        steps[index].after = Median(points, split, to);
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
