/*
 * Turns a percentage and two compared runs into an exit code for a CI job and the messages that
 * explain it. ParsePercent reads the threshold. Judge returns early where the pair cannot be
 * compared, then looks for headline figures missing from the comparison, and last weighs each
 * headline difference against the threshold and the U test. Findings gather in one Verdict, and a
 * figure left unjudged outranks a regression found, so its exit code is set after the loop.
 */
#include "RegressionGate.h"

#include "cli/compare/CompareVerdict.h"
#include "cli/compare/MannWhitney.h"

#include <algorithm>
#include <cmath>

namespace RegressionGate {

std::optional<double> ParsePercent(const QString& text)
{
    QString number = text.trimmed();
    // One sign at most is taken off, so "5%" gives 5 while "5%%" fails to parse.
    if (number.endsWith(QLatin1Char('%')))
        number.chop(1);
    bool ok = false;
    const double percent = number.toDouble(&ok); // QString reads the C locale's full stop, whatever the user's
    // The conversion also accepts "nan" and "inf", and no change would compare as greater than
    // either, so a gate with such a threshold could never fail.
    if (!ok || !std::isfinite(percent) || percent < 0)
        return std::nullopt;
    return percent;
}

// "= 0.0004", "< 0.0001".
QString PValueShown(double pValue)
{
    const QString text = PValueText(pValue);
    return text.startsWith(QLatin1Char('<')) ? text : QStringLiteral("= ") + text;
}

Verdict Judge(const std::vector<ComparedRun>& runs, double percent)
{
    Verdict verdict;
    if (runs.size() != 2) {
        verdict.exitCode = CannotJudge;
        verdict.messages
            << QStringLiteral("--fail-on-regression takes exactly two reports, BASE and NEW (%1 given)").arg(runs.size());
        return verdict;
    }
    const ComparedRun& base = runs[0];
    const ComparedRun& latest = runs[1];
    // The verdict first, as compare's own output gives it: the gate's reasons follow.
    for (const QString& line : VerdictLines(runs))
        verdict.messages << QStringLiteral("verdict: ") + line;
    // Both runs are looked at before returning, so that two unusable reports are both named.
    for (const ComparedRun* run : {&base, &latest})
        if (!run->notComparable.isEmpty()) {
            verdict.exitCode = CannotJudge;
            verdict.messages
                << QStringLiteral("%1 cannot be compared: %2").arg(run->file, run->notComparable.join(QStringLiteral("; ")));
        }
    if (verdict.exitCode == CannotJudge)
        return verdict;

    bool unjudged = false; // a headline figure missing, or one no repeats could show worse
    const std::vector<Difference> differences = CompareTwo(base.report, latest.report);
    // A headline figure left out of the comparison would pass whatever it did.
    for (const Headline headline : Headlines) {
        // One difference for the headline, at whatever press count or load, is enough to count it
        // as compared.
        if (std::any_of(differences.begin(), differences.end(),
                        [headline](const Difference& difference) { return difference.headline == headline; }))
            continue;
        const bool inBase = Holds(base.report, headline);
        const bool inLatest = Holds(latest.report, headline);
        // Nothing is lost between the runs here. If this holds for every headline, anyHeadline
        // stays false and the end of the function refuses to judge.
        if (!inBase && !inLatest)
            continue;
        unjudged = true;
        verdict.messages << (inBase && inLatest
                                 ? QStringLiteral("%1: %2 and %3 measured it at no press count or load in common")
                                       .arg(HeadlineName(headline), base.file, latest.file)
                                 : QStringLiteral("%1: %2 has it and %3 has not")
                                       .arg(HeadlineName(headline), inBase ? base.file : latest.file,
                                            inBase ? latest.file : base.file));
    }
    bool anyHeadline = false;
    for (const Difference& difference : differences) {
        if (difference.headline == Headline::None)
            continue;
        // Set before the checks below, so that a figure present but absent or busy is not also
        // reported as no headline in common.
        anyHeadline = true;
        // Neither a figure that cannot be trusted nor one measured beside busy neighbours passes the gate.
        if (difference.absent || difference.busy) {
            unjudged = true;
            verdict.messages << QStringLiteral("%1: %2 (base %3, new %4)")
                                    .arg(difference.figure, Direction(difference), difference.first, difference.second);
            continue;
        }
        // A regression there could never be shown: passing it would be a pass no repeat could earn.
        if (TooFewRepeats(difference)) {
            // The loop goes on, so one call names every figure with too few repeats. With 3
            // distinct values a side the smallest p is 2/20 = 0.1, with 4 it is 2/70, about 0.029.
            unjudged = true;
            verdict.messages << QStringLiteral("%1: with %2 and %3 repeats the U test cannot reach p < %4, so no "
                                               "regression can be shown; run %5 repeats or more (--repeats=%5)")
                                    .arg(difference.figure)
                                    .arg(difference.firstRepeats)
                                    .arg(difference.secondRepeats)
                                    .arg(SignificantBelow)
                                    .arg(FewestRepeatsFor(SignificantBelow));
        }
        // Both bounds are strict: at a threshold of 5, a figure worse by exactly 5 % is no
        // regression. A NaN p-value compares false and names none either.
        if (difference.WorsePercent() > percent && difference.pValue < SignificantBelow) {
            verdict.exitCode = Regressed;
            verdict.messages << QStringLiteral("regression: %1: base %2, new %3, %4 % (worse by more than %5 %), "
                                               "U test p %6")
                                    .arg(difference.figure, QString::number(difference.firstMedian, 'f', 3),
                                         QString::number(difference.secondMedian, 'f', 3),
                                         QString::asprintf("%+.1f", difference.ChangePercent()), QString::number(percent),
                                         PValueShown(difference.pValue));
        }
    }
    // A regression shown elsewhere is still named, but the gate has not judged every headline figure.
    if (unjudged)
        verdict.exitCode = CannotJudge;
    // Without this, two runs sharing no headline could leave the loop with nothing found and exit
    // as NoRegression.
    if (!anyHeadline) {
        verdict.exitCode = CannotJudge;
        verdict.messages << QStringLiteral("%1 and %2 have no headline figure in common (per core, whole machine, "
                                           "the UI thread's lag p99)")
                                .arg(base.file, latest.file);
    }
    return verdict;
}

} // namespace RegressionGate
