/*
 * Dates a machine's runs, sorts them by instant, lists what changed between neighbours and labels
 * them by position. Changes and NameByOrder do no sorting: they take the order they are given, so
 * the runs must already be oldest first.
 */
#include "History.h"

#include "cli/report/ReportTime.h"
#include "cli/report/ReportNames.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

std::optional<QDateTime> RunInstant(const RunReport& report)
{
    const ReportTime time = ReadReportTime(report.Date());
    return time.kind == ReportTime::Kind::Instant ? std::optional(time.instant) : std::nullopt;
}

DatedRun Dated(const RunReport& report, const QString& file)
{
    // The report's own date wins; the file's modification time, which copying or editing may
    // alter, is only the fallback and is flagged as such.
    if (const auto instant = RunInstant(report))
        return {file, *instant, false};
    return {file, QFileInfo(file).lastModified().toUTC(), true};
}

void OrderByInstant(std::vector<DatedRun>& runs)
{
    std::stable_sort(runs.begin(), runs.end(), [](const DatedRun& a, const DatedRun& b) {
        // Compares instants, not the written dates: 13:00+09:00 comes before 05:00+00:00, being
        // 04:00 in UTC.
        if (a.instant != b.instant)
            return a.instant < b.instant;
        return a.file < b.file;
    });
}

std::vector<RunChange> Changes(const std::vector<ComparedRun>& runs)
{
    namespace Key = ReportNames::ContextKey;
    const std::pair<const char*, const char*> watched[] = {
        {Key::Version, "version"}, {Key::Kernel, "kernel"}, {Key::CpuModel, "processor"}};
    std::vector<RunChange> changes;
    // Starts at the second run, so an empty or single-run history gives no changes.
    for (std::size_t index = 1; index < runs.size(); ++index) {
        QStringList what;
        for (const auto& [key, name] : watched) {
            const QString before = runs[index - 1].report.Context(QLatin1String(key));
            const QString after = runs[index].report.Context(QLatin1String(key));
            // A value present on one side only also counts as a change, and reads "kernel ? ->
            // Linux 6.2.0".
            if (before != after)
                what << QStringLiteral("%1 %2 -> %3")
                            .arg(QLatin1String(name), before.isEmpty() ? QStringLiteral("?") : before,
                                 after.isEmpty() ? QStringLiteral("?") : after);
        }
        if (!what.isEmpty())
            changes.push_back({index, what.join(QStringLiteral("; "))});
    }
    return changes;
}

void NameByOrder(std::vector<ComparedRun>& runs)
{
    for (std::size_t index = 0; index < runs.size(); ++index)
        runs[index].label = QStringLiteral("run %1").arg(index + 1);
}
