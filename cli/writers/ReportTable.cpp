/*
 * Writes the report as plain text into one string: the heading, the legend, a block for each
 * section, the targets, the errors and the line on the sums. PrintRows hands tables to TextTable
 * and PrintWrapped sets prose, both for the same width, so that tables and text share one margin.
 * The sections and their rows are built elsewhere; what is decided here is their order, the blank
 * lines between them and which empty parts to leave out.
 */
#include "ReportTable.h"

#include "cli/report/BusyNeighbours.h"
#include "cli/report/EngineeringTargets.h"
#include "cli/report/NumberText.h"
#include "cli/report/ReportSections.h"
#include "cli/report/RunReport.h"
#include "cli/writers/TextTable.h"

#include <algorithm>
#include <sstream>

void PrintRows(std::ostream& out, const std::vector<QStringList>& rows, std::size_t width, bool headed)
{
    TextTable table(headed);
    for (const QStringList& row : rows) {
        std::vector<std::string> cells;
        for (const QString& cell : row)
            cells.push_back(cell.toStdString());
        table.Add(std::move(cells));
    }
    table.Print(out, "  ", width);
}

void PrintWrapped(std::ostream& out, const QString& text, const std::string& indent, std::size_t width)
{
    // At least one column, even where the indent takes up the whole width: the subtraction is
    // unsigned and would otherwise wrap round to a huge room.
    const std::size_t room = width > indent.size() ? width - indent.size() : 1;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // One line too wide is enough to join them all. With a room of 80, lines of 78 and 85 columns
    // become one text wrapped afresh, where wrapping each alone would leave a short remnant below
    // the second.
    const bool fits = std::all_of(lines.begin(), lines.end(),
                                  [room](const QString& line) { return TextTable::DisplayWidth(line.toStdString()) <= room; });
    for (const QString& given : fits ? lines : QStringList{lines.join(QLatin1Char(' '))})
        for (const std::string& line : TextTable::Wrap(given.toStdString(), room))
            out << indent << line << '\n';
}

namespace {

void PrintTargets(std::ostream& out, const RunReport& report, std::size_t width)
{
    std::vector<QStringList> rows{
        {QStringLiteral("target"), QStringLiteral("median"), QStringLiteral("limit"), QStringLiteral("")}};
    // A target that was not measured still gets a row if there is a reason to show; with neither a
    // value nor a reason it is left out.
    for (const Target& target : EngineeringTargets(report))
        if (target.status != Target::Status::NotMeasured)
            rows.push_back({target.name, QString::fromStdString(NumberText::Figure(target.value, target.decimals)),
                            target.limit, StatusText(target.status)});
        else if (!target.why.isEmpty())
            rows.push_back({target.name, QStringLiteral("-"), target.limit, target.why});
    // Only the header row is there, so the introduction to the table is not printed either.
    if (rows.size() == 1)
        return;
    out << '\n';
    PrintWrapped(out,
                 QStringLiteral("The program's engineering targets: its developers' goals on a quiet machine, on the "
                                "medians;\nnot a verdict on this machine"),
                 "", width);
    PrintRows(out, rows, width);
}

} // namespace

std::string ReportTable(const RunReport& report, std::size_t width)
{
    std::ostringstream out;
    for (const QString& line : RunHeading(report))
        PrintWrapped(out, line, "", width);
    PrintWrapped(out, SpreadLegend(report), "", width);
    for (const SectionRows& section : ReportSections(report)) {
        out << '\n';
        PrintWrapped(out, section.caption, "", width);
        // A blank line between two tables, as between the blocks of one, so that neither reads as the other's.
        for (std::size_t index = 0; index < section.tables.size(); ++index) {
            if (index > 0)
                out << '\n';
            PrintRows(out, section.tables[index].rows, width, section.tables[index].headed);
        }
        for (const QString& note : section.notes)
            PrintWrapped(out, note, "  ", width);
        if (const auto busy = BusyMeasurements(report, section.measurements); !busy.empty())
            PrintWrapped(out, QStringLiteral("busy neighbours:  ") + BusyList(busy), "  ", width);
    }
    PrintTargets(out, report, width);
    const QStringList errors = ErrorLines(report);
    if (!errors.isEmpty()) {
        out << '\n' << ErrorHeading(report).toStdString() << '\n';
        for (const QString& error : errors)
            PrintWrapped(out, error, "  ", width);
    }
    // After errors of the measurement alone, the sums it checked were still right.
    if (const QString sums = SumsRightLine(report); !sums.isEmpty()) {
        out << '\n';
        PrintWrapped(out, sums, "", width);
    }
    return out.str();
}
