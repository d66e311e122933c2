#include "ReportVerdict.h"

#include "cli/report/LagLoadLabel.h"
#include "cli/report/ReportNames.h"
#include "cli/report/ReportSections.h"
#include "cli/report/RunReport.h"

namespace {

namespace Name = ReportNames;

QString LoadName(const RunReport& report, const QString& measurement);

// A finding whose quiet measurements all met its threshold, but some of whose measurements were made
// beside busy neighbours, is not judged: those could have missed it. One a quiet measurement missed is
// missed, whatever the busy ones did. True where the finding is not judged.
bool NotJudgedFor(const RunReport& report, const Extreme& quiet, bool quietWithin, Finding& finding)
{
    if (quiet.busy.isEmpty() || (!std::isnan(quiet.value) && !quietWithin))
        return false;
    QStringList loads;
    for (const QString& measurement : quiet.busy)
        loads << LoadName(report, measurement);
    finding.figure = QStringLiteral("beside busy neighbours: ") + loads.join(QStringLiteral(", "));
    finding.meaning = QStringLiteral("%1 (%2)").arg(QLatin1String(NotJudged), loads.join(QStringLiteral(", ")));
    finding.standing = Finding::Standing::NotJudged;
    return true;
}

// A finding whose measurements it could take all met its threshold, but some of whose measurements could
// not be taken, is not measured, with their causes: those could have missed it. One a measured one missed is
// missed. True where the finding is not measured.
bool NotMeasuredFor(const Extreme& extreme, bool within, Finding& finding)
{
    if (extreme.unmeasured.isEmpty() || (!std::isnan(extreme.value) && !within))
        return false;
    finding.figure = NotMeasured(extreme.unmeasured.join(QStringLiteral("; ")));
    finding.meaning = finding.figure;
    finding.standing = Finding::Standing::NotMeasured;
    return true;
}

// How many repeats failed for the program, or a sum, and how many only for the measurement.
struct ErrorCounts {
    int program = 0;
    int measurement = 0;
};

ErrorCounts CountErrors(const RunReport& report)
{
    ErrorCounts counts;
    for (const RunReport::Error& error : report.ErrorsWithKinds())
        ++(error.OfTheMeasurement() ? counts.measurement : counts.program);
    return counts;
}

QString Ms(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral(" ms");
}

// A threshold as a person says it: 16.7 ms, 100 ms.
QString Threshold(double value)
{
    // Three significant digits: 1000 / 60 becomes "16.7" and 100 stays "100".
    return QString::number(value, 'g', 3) + QStringLiteral(" ms");
}

// The highest median of a figure over the quiet measurements, and which; those beside busy neighbours
// that hold it apart, never judged.
Extreme HighestOf(const RunReport& report, const QStringList& measurements, const char* figure)
{
    return ExtremeOf(report, measurements, figure, [](double value, double highest) { return !(value <= highest); });
}

// The loads the program meets when a person presses: its workers at their own priority.
QStringList LoadsUnderPresses()
{
    return {QLatin1String(Name::LagOnePress), QLatin1String(Name::LagHundred), QLatin1String(Name::LagFourPerCore)};
}

QString LoadName(const RunReport& report, const QString& measurement)
{
    return measurement.startsWith(QLatin1String(ReportNames::LagPrefix)) ? LagLoadLabel(measurement, report.CoresAllowed())
                                                                         : measurement;
}

Finding Sums(const RunReport& report)
{
    // An error of the measurement's own says nothing of a sum: the sums it checked were right.
    const ErrorCounts errors = CountErrors(report);
    const int failed = errors.program;
    Finding finding{QStringLiteral("Every worker's sum"), {}, QStringLiteral("the sum the program must show"), {}, {}};
    if (report.Measurements().empty()) {
        finding.figure = QStringLiteral("-");
        finding.meaning = QStringLiteral("FAILED: the report holds no measurement");
        finding.standing = Finding::Standing::Failed;
    } else if (failed > 0) {
        finding.figure = QStringLiteral("%1 measurement%2 failed").arg(failed).arg(failed == 1 ? "" : "s");
        finding.meaning = QStringLiteral("FAILED: %1, with a wrong sum or an error, so the program did not work as "
                                         "it must on this machine")
                              .arg(finding.figure);
        finding.standing = Finding::Standing::Failed;
    } else {
        finding.figure = errors.measurement > 0 ? QStringLiteral("right in every measurement taken")
                                                : QStringLiteral("right in every measurement");
        finding.meaning = QStringLiteral("every worker's sum was right");
        finding.standing = Finding::Standing::Good;
    }
    return finding;
}

// A finding on the UI thread's lag: the highest median of a figure over the loads, against what a person feels.
struct LagWords {
    const char* what;
    const char* figure; // "lag p99 %1, at %2": the figure, the load
    const char* threshold; // "a frame at 60 Hz: %1": the limit
    const char* good; // %1: the figure
    const char* missed; // %1: the figure, %2: the load, %3: the limit
};

Finding LagFinding(const RunReport& report, const QStringList& loads, const char* figure, double limit, const LagWords& words)
{
    const Extreme highest = HighestOf(report, loads, figure);
    Finding finding{
        QLatin1String(words.what), QStringLiteral("-"), QString::fromUtf8(words.threshold).arg(Threshold(limit)), {}, {}};
    const bool within = highest.value <= limit;
    if (NotMeasuredFor(highest, within, finding) || NotJudgedFor(report, highest, within, finding))
        return finding;
    if (std::isnan(highest.value))
        return finding;
    const QString load = LoadName(report, highest.measurement);
    finding.figure = QString::fromUtf8(words.figure).arg(Ms(highest.value), load);
    finding.standing = within ? Finding::Standing::Good : Finding::Standing::Missed;
    finding.meaning = within ? QString::fromUtf8(words.good).arg(Ms(highest.value))
                             : QString::fromUtf8(words.missed).arg(Ms(highest.value), load, Threshold(limit));
    return finding;
}

Finding Smooth(const RunReport& report)
{
    // Judged on the 99th percentile, so single longer waits do not fail it; Answers looks at the
    // longest wait instead.
    return LagFinding(report, LoadsUnderPresses(), Name::LagP99, FrameMilliseconds,
                      {"Smooth while the workers compute", "lag p99 %1, at %2", "a frame at 60 Hz: %1",
                       "the window stays smooth while the workers compute: 99 in 100 events wait less than a frame "
                       "at 60 Hz (lag p99 %1)",
                       "the window stutters while the workers compute: more than 1 in 100 events waits longer than "
                       "a frame at 60 Hz (lag p99 %1 at %2, a frame %3)"});
}

// The longest wait, also after a burst of presses as the program limits its workers.
Finding Answers(const RunReport& report)
{
    QStringList loads = LoadsUnderPresses();
    // The burst measurements are collected by prefix from the report itself, so however many of
    // them a run holds, each takes part in the search for the longest wait.
    for (const RunReport::Measurement& measurement : report.Measurements())
        if (measurement.name.startsWith(QLatin1String(ReportNames::BurstLimitedPrefix)))
            loads << measurement.name;
    return LagFinding(report, loads, Name::LagMax, NoticedWaitMilliseconds,
                      {"Answers input at once", "longest lag %1, at %2", "a wait a person notices: %1",
                       "it answers input at once: no event waited as long as a person notices (longest %1)",
                       "a person notices waits: an event waited %1 at %2, longer than the %3 after which a wait is "
                       "felt"});
}

Finding Scales(const RunReport& report)
{
    const Extreme lowest = LowestVsPlain(report);
    Finding finding{QStringLiteral("Uses the cores as plain threads do"),
                    QStringLiteral("-"),
                    QStringLiteral("this machine's plain threads: at least %1 x their speed-up").arg(LeastVsPlain),
                    {},
                    {}};
    if (NotMeasuredFor(lowest, lowest.value >= LeastVsPlain, finding)
        || NotJudgedFor(report, lowest, lowest.value >= LeastVsPlain, finding))
        return finding;
    if (std::isnan(lowest.value))
        return finding;
    const QString count = lowest.measurement.mid(lowest.measurement.indexOf(QLatin1Char(':')) + 1);
    const QString presses = count + (count == QLatin1String("1") ? QStringLiteral(" press") : QStringLiteral(" presses"));
    finding.figure = QStringLiteral("vs plain %1, at %2 at once").arg(QString::number(lowest.value, 'f', 2), presses);
    const bool within = lowest.value >= LeastVsPlain;
    finding.standing = within ? Finding::Standing::Good : Finding::Standing::Missed;
    finding.meaning = within ? QStringLiteral("its workers use this machine's cores as well as its plain threads do "
                                              "(at worst %1 x their speed-up)")
                                   .arg(QString::number(lowest.value, 'f', 2))
                             : QStringLiteral("its workers get less from this machine's cores than its plain "
                                              "threads do: %1 x their speed-up at %2 at once")
                                   .arg(QString::number(lowest.value, 'f', 2), presses);
    return finding;
}

} // namespace

Extreme ExtremeOf(const RunReport& report, const QStringList& measurements, const char* figure,
                  const std::function<bool(double, double)>& beyond)
{
    Extreme extreme;
    for (const QString& measurement : measurements) {
        const double value = report.Median(measurement, QLatin1String(figure));
        if (std::isnan(value)) {
            const RunReport::Measurement* held = report.Find(measurement);
            if (const RunReport::Error* error = held ? held->NotMeasured() : nullptr)
                extreme.unmeasured << error->message;
            continue;
        }
        if (report.Busy(measurement))
            extreme.busy << measurement;
        else if (beyond(value, extreme.value))
            extreme = {value, measurement, extreme.busy, extreme.unmeasured};
    }
    return extreme;
}

Extreme LowestVsPlain(const RunReport& report)
{
    QStringList presses;
    for (const RunReport::Measurement& measurement : report.Measurements())
        if (measurement.name.startsWith(QLatin1String(Name::PressesPrefix)))
            presses << measurement.name;
    return ExtremeOf(report, presses, Name::VsPlain, [](double value, double lowest) { return !(value >= lowest); });
}

Verdict JudgeReport(const RunReport& report)
{
    Verdict verdict;
    verdict.findings = {Sums(report), Smooth(report), Answers(report), Scales(report)};
    verdict.errors = ErrorLines(report);
    verdict.busy = BusyMeasurements(report);
    int missed = 0;
    int measured = 0;
    for (const Finding& finding : verdict.findings) {
        missed += finding.standing == Finding::Standing::Missed ? 1 : 0;
        measured += finding.standing == Finding::Standing::NotMeasured || finding.standing == Finding::Standing::NotJudged ? 0
                                                                                                                           : 1;
        // A finding that is not judged says which one it is: two resting on the same busy measurements would
        // otherwise read as one sentence said twice.
        if (finding.standing == Finding::Standing::NotJudged && !finding.meaning.isEmpty())
            verdict.meanings << finding.what + QStringLiteral(": ") + finding.meaning + QLatin1Char('.');
        else if (!finding.meaning.isEmpty())
            verdict.meanings << finding.meaning.left(1).toUpper() + finding.meaning.mid(1) + QLatin1Char('.');
    }
    // A measurement that could not be taken leaves the run short of a verdict, never failed by it.
    const int unmeasured = CountErrors(report).measurement;
    verdict.level = !verdict.SumsRight()                                    ? Verdict::Level::Failed
                    : missed > 0 || !verdict.busy.empty() || unmeasured > 0 ? Verdict::Level::Caution
                                                                            : Verdict::Level::Good;
    const QString host = report.Host().isEmpty() ? QStringLiteral("this machine") : report.Host();
    QStringList why;
    if (verdict.level == Verdict::Level::Failed)
        why << verdict.findings.front().figure;
    if (unmeasured > 0)
        why << QStringLiteral("%1 measurement%2 not measured, an error of the measurement, not of the program")
                   .arg(unmeasured)
                   .arg(unmeasured == 1 ? "" : "s");
    if (missed > 0)
        why << QStringLiteral("%1 of %2 findings missed").arg(missed).arg(measured);
    if (!verdict.busy.empty())
        why << QStringLiteral("measured beside busy neighbours, so slower than %1 is when quiet").arg(host);
    const QString level = verdict.level == Verdict::Level::Good     ? QStringLiteral("Works well on %1")
                          : verdict.level == Verdict::Level::Failed ? QStringLiteral("FAILED on %1")
                          : unmeasured > 0                          ? QStringLiteral("Measured in part on %1")
                                                                    : QStringLiteral("Works, with reservations, on %1");
    verdict.headline = level.arg(host) + QStringLiteral(": ")
                       + (why.isEmpty() ? QStringLiteral("every finding met") : why.join(QStringLiteral("; ")))
                       + QLatin1Char('.');
    if (!verdict.busy.empty()) {
        verdict.busyBanner = QStringLiteral("Measured beside busy neighbours (other processes taking more than %1 of a "
                                            "core): %2.")
                                 .arg(QString::number(BusyLoad), BusyList(verdict.busy));
    }
    return verdict;
}

namespace {

// Each standing's name and its visible mark, in the order of Finding::Standing.
constexpr std::pair<const char*, const char*> StandingWords[] = {{"unmeasured", "not measured"},
                                                                 {"good", "\u2713 yes"},
                                                                 {"missed", "\u2717 no"},
                                                                 {"failed", "\u2717 FAILED"},
                                                                 {"unjudged", NotJudged}};

} // namespace

// The standing is used directly as an index into StandingWords, with no bounds check: a new
// enumerator needs its row there, at the same position.
QString StandingName(Finding::Standing standing)
{
    return QLatin1String(StandingWords[int(standing)].first);
}

QString StandingMark(Finding::Standing standing)
{
    // The marks hold characters outside Latin-1, so they must be read as UTF-8, unlike the plain
    // names above.
    return QString::fromUtf8(StandingWords[int(standing)].second);
}
