/*
 * Turns compared runs into the bytes of one output, as plain text, JSON, Markdown or HTML, and
 * matches format names and file extensions to those formats. RenderComparison passes three of the
 * formats on to their own renderers and has the plain text put together here. Nothing is printed
 * or filed: the caller gets the bytes and sends them where they belong.
 */
#include "CompareRender.h"

#include "cli/compare/CompareJson.h"
#include "cli/compare/CompareMarkdown.h"
#include "cli/compare/ComparePage.h"
#include "cli/compare/CompareVerdict.h"
#include "cli/compare/History.h"
#include "cli/compare/HistorySteps.h"
#include "cli/report/ReportTime.h"
#include "cli/writers/ReportTable.h"

#include <QFileInfo>

#include <sstream>

namespace {

// Read in both directions, by ParseCompareFormat and CompareFormatName, so a name that is accepted
// is also the one shown in messages. A new format needs a row here and a case in RenderComparison.
constexpr std::pair<CompareFormat, const char*> FormatNames[] = {{CompareFormat::Table, "table"},
                                                                 {CompareFormat::Json, "json"},
                                                                 {CompareFormat::Markdown, "markdown"},
                                                                 {CompareFormat::Html, "html"}};

// What a history's table cannot show: the changes between runs, and the runs placed by their files' time.
std::string HistoryNotes(const std::vector<ComparedRun>& runs)
{
    std::ostringstream out;
    for (const RunChange& change : Changes(runs))
        out << "Changed before " << runs[change.run].label.toStdString() << ": " << change.what.toStdString() << '\n';
    for (const QString& step : StepLines(runs))
        out << step.toStdString() << '\n';
    // Only runs whose report yields no instant get a line, with the problem found in its date.
    for (std::size_t index = 0; index < runs.size(); ++index)
        if (!RunInstant(runs[index].report))
            out << runs[index].label.toStdString() << ": " << ReadReportTime(runs[index].report.Date()).Problem().toStdString()
                << "; placed by its file's time\n";
    return out.str();
}

QByteArray TextReport(const std::vector<ComparedRun>& runs, const CompareExtras& extras)
{
    std::ostringstream out;
    // The verdict before any table: a table's last column may be off the screen.
    const QStringList verdict = VerdictLines(runs);
    for (const QString& line : verdict)
        PrintWrapped(out, QStringLiteral("Verdict: ") + line, "");
    if (!verdict.isEmpty())
        out << '\n';
    PrintWrapped(out,
                 QStringLiteral("zenthoral-bench compare: %1 %2; per core: sums per second of a lone worker; whole "
                                "machine: of all the workers")
                     .arg(runs.size())
                     .arg(runs.size() == 1 ? QStringLiteral("run") : QStringLiteral("runs")),
                 "");
    PrintRows(out, ComparisonRows(runs, extras.order));
    // The given order is the sign of a history here; ranked rows have no before and after for
    // these notes to speak of.
    if (extras.order == RowOrder::Given)
        out << HistoryNotes(runs);
    const std::vector<QStringList> differences = DifferenceRows(runs);
    // A single row is not worth a table, so the section appears from two rows up.
    if (differences.size() > 1) {
        out << '\n';
        PrintWrapped(out, QStringLiteral("How the second run differs from the first. ") + UTestNote(), "");
        PrintRows(out, differences);
    }
    for (const QString& file : extras.skipped)
        out << "skipped " << file.toStdString() << '\n';
    return QByteArray::fromStdString(out.str()) + FailedHostsText(extras.failed, runs).toUtf8();
}

} // namespace

// Matches case and all: "json" is known, "JSON" gives nothing, and the caller words the refusal.
std::optional<CompareFormat> ParseCompareFormat(const QString& name)
{
    for (const auto& [format, known] : FormatNames)
        if (name == QLatin1String(known))
            return format;
    return std::nullopt;
}

QString CompareFormatName(CompareFormat format)
{
    for (const auto& [known, name] : FormatNames)
        if (known == format)
            return QLatin1String(name);
    return {};
}

std::optional<CompareFormat> CompareFormatOfFile(const QString& path)
{
    // Only the part after the last dot counts, in any case: "runs.v2.JSON" is JSON, while "runs"
    // has no suffix and gives nothing, which leaves the choice to the caller.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt"))
        return CompareFormat::Table;
    if (suffix == QLatin1String("json"))
        return CompareFormat::Json;
    if (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
        return CompareFormat::Markdown;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return CompareFormat::Html;
    return std::nullopt;
}

QByteArray RenderComparison(CompareFormat format, const std::vector<ComparedRun>& runs, const CompareExtras& extras)
{
    // The formats take different extras: JSON gets only the failed hosts, Markdown also the order
    // and the skipped files, and the page alone gets the reference note. Table leaves the switch
    // for the return below it.
    switch (format) {
    case CompareFormat::Json:
        return CompareJson(runs, extras.failed);
    case CompareFormat::Markdown:
        return CompareMarkdown(runs, extras.order, extras.failed, extras.skipped);
    case CompareFormat::Html:
        return ComparePage(runs, extras.order, extras.failed, extras.skipped, extras.reference).toUtf8();
    case CompareFormat::Table:
        break;
    }
    return TextReport(runs, extras);
}
