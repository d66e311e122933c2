#include "CompareVerdict.h"

#include "cli/compare/MannWhitney.h"
#include "cli/writers/HtmlText.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Why a run cannot be judged at all, naming its file: busy neighbours first, as they are the likeliest
// and the easiest to put right.
QString CannotJudge(const ComparedRun& run)
{
    if (run.neighbours.busy > 0)
        return QStringLiteral("cannot judge: %1 was measured beside busy neighbours (%2 of %3 measurements)")
            .arg(run.file)
            .arg(run.neighbours.busy)
            .arg(run.neighbours.measured);
    return QStringLiteral("cannot judge: %1: %2").arg(run.file, run.notComparable.join(QStringLiteral("; ")));
}

// "per core", "on the whole machine (8 workers, 2 presses)", "UI thread lag p99 (100 workers)": the
// figure as the sentence names it, from its label in the differences.
QString FigureSaid(const Difference& difference)
{
    QString label = difference.figure.left(difference.figure.lastIndexOf(QStringLiteral(", "))); // without its unit
    switch (difference.headline) {
    case Headline::PerCore:
        return QStringLiteral("per core");
    case Headline::WholeMachine:
        return QStringLiteral("on the ") + label;
    case Headline::Lag: // said after the run's name, which has its own "'s"
        return QString(label).replace(QStringLiteral("UI thread's lag"), QStringLiteral("UI thread lag"));
    case Headline::None:
        break;
    }
    return label;
}

QString HeadlineLine(const Difference& difference, const QString& base, const QString& latest)
{
    const QString figure = FigureSaid(difference);
    if (difference.absent)
        return QStringLiteral("cannot judge %1: %2 (%3: %4; %5: %6)")
            .arg(figure, QStringLiteral("a figure is absent"), base, difference.first, latest, difference.second);
    if (difference.busy)
        return QStringLiteral("cannot judge %1: %2 was measured beside busy neighbours")
            .arg(figure, difference.firstBusy ? base : latest);
    if (difference.secondMedian == difference.firstMedian)
        return QStringLiteral("%1 is the same %2 as %3 (%4)").arg(latest, figure, base, PValueSaid(difference.pValue));
    // A speed is the run's ("b.json is 4.2 % slower per core"), a lag the figure's ("b.json's ... is higher").
    const QString moved = difference.headline == Headline::Lag
                              ? QStringLiteral("%1's %2 is %3 %4 than %5's")
                                    .arg(latest, figure, ChangeSize(difference), ChangeWord(difference), base)
                              : QStringLiteral("%1 is %2 %3 %4 than %5")
                                    .arg(latest, ChangeSize(difference), ChangeWord(difference), figure, base);
    if (TooFewRepeats(difference))
        return QStringLiteral("%1, %2: the U test cannot reach p < %3 with so few")
            .arg(moved, NotTestedText(difference))
            .arg(SignificantBelow);
    if (!(difference.pValue < SignificantBelow))
        return QStringLiteral("%1, within noise (%2)").arg(moved, PValueSaid(difference.pValue));
    return QStringLiteral("%1 (%2)").arg(moved, PValueSaid(difference.pValue));
}

QStringList TwoRuns(const ComparedRun& base, const ComparedRun& latest)
{
    QStringList lines;
    for (const ComparedRun* run : {&base, &latest})
        if (!run->notComparable.isEmpty())
            lines << CannotJudge(*run);
    if (!lines.isEmpty())
        return lines;
    for (const Difference& difference : CompareTwo(base.report, latest.report))
        if (difference.headline != Headline::None)
            lines << HeadlineLine(difference, base.file, latest.file);
    if (lines.isEmpty())
        lines << QStringLiteral("cannot judge: %1 and %2 have no headline figure in common (per core, whole machine, "
                                "the UI thread's lag p99)")
                     .arg(base.file, latest.file);
    return lines;
}

// The best ranked of the runs that can be judged: "fastest per core: b.json (123.45 sums/s)". A run ranked
// above it that cannot be compared (one repeat, another build) is no winner the verdict may name.
QString Fastest(const std::vector<ComparedRun>& runs, const QString& said, double ComparedRun::*figure, int ComparedRun::*rank,
                bool workers)
{
    auto first = runs.end();
    for (auto run = runs.begin(); run != runs.end(); ++run)
        if ((*run).*rank > 0 && run->notComparable.isEmpty() && (first == runs.end() || (*run).*rank < (*first).*rank))
            first = run;
    if (first == runs.end())
        return QStringLiteral("%1: no run that can be judged is ranked").arg(said);
    QString at = QString::number((*first).*figure, 'f', 2) + QStringLiteral(" sums/s");
    if (workers && std::isfinite(first->wholeMachineWorkers))
        at += QStringLiteral(", %1 workers").arg(first->wholeMachineWorkers);
    return QStringLiteral("%1: %2 (%3)").arg(said, first->file, at);
}

} // namespace

QStringList VerdictLines(const std::vector<ComparedRun>& runs)
{
    if (runs.empty())
        return {};
    if (runs.size() == 1)
        return {QStringLiteral("cannot judge: %1 alone, with nothing to compare it with").arg(runs.front().file)};
    if (runs.size() == 2)
        return TwoRuns(runs[0], runs[1]);
    QStringList lines{Fastest(runs, QStringLiteral("fastest per core"), &ComparedRun::perCore, &ComparedRun::perCoreRank, false)
                      + QStringLiteral("; ")
                      + Fastest(runs, QStringLiteral("fastest on the whole machine"), &ComparedRun::wholeMachine,
                                &ComparedRun::wholeMachineRank, true)};
    QStringList unjudged;
    for (const ComparedRun& run : runs)
        if (!run.notComparable.isEmpty())
            unjudged << run.file;
    if (!unjudged.isEmpty())
        lines << QStringLiteral("cannot judge %1 of %2 runs against %3 (the runs table says why): %4")
                     .arg(unjudged.size())
                     .arg(runs.size())
                     .arg(runs.front().file, unjudged.join(QStringLiteral(", ")));
    return lines;
}

QString VerdictHtml(const std::vector<ComparedRun>& runs)
{
    const QStringList lines = VerdictLines(runs);
    if (lines.isEmpty())
        return {};
    QString html = QStringLiteral("<section id=\"verdict\" class=\"verdict\">\n<h2>Verdict</h2>\n<ul>\n");
    for (const QString& line : lines)
        html += QStringLiteral("<li>%1</li>\n").arg(Html::Escape(line));
    return html + QStringLiteral("</ul>\n</section>\n");
}
