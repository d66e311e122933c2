#include "ReportTable.h"

#include "cli/report/BusyNeighbours.h"
#include "cli/report/EngineeringTargets.h"
#include "cli/report/ReportSections.h"
#include "cli/report/RunReport.h"
#include "cli/writers/TextTable.h"

#include <sstream>

void PrintRows(std::ostream& out, const std::vector<QStringList>& rows)
{
    TextTable table;
    for (const QStringList& row : rows) {
        std::vector<std::string> cells;
        for (const QString& cell : row)
            cells.push_back(cell.toStdString());
        table.Add(std::move(cells));
    }
    table.Print(out, "  ");
}

namespace {

void PrintTargets(std::ostream& out, const RunReport& report)
{
    std::vector<QStringList> rows{{QStringLiteral("target"), QStringLiteral("median"), QStringLiteral("limit"),
                                   QStringLiteral("")}};
    for (const Target& target : EngineeringTargets(report))
        if (target.status != Target::Status::NotMeasured)
            rows.push_back({target.name, QString::number(target.value, 'f', 2), target.limit, StatusText(target.status)});
        else if (!target.why.isEmpty())
            rows.push_back({target.name, QStringLiteral("-"), target.limit, target.why});
    if (rows.size() == 1)
        return;
    out << "\nThe program's engineering targets: its developers' goals on a quiet machine, on the medians;\n"
           "not a verdict on this machine\n";
    PrintRows(out, rows);
}

} // namespace

std::string ReportTable(const RunReport& report)
{
    std::ostringstream out;
    for (const QString& line : RunHeading(report))
        out << line.toStdString() << '\n';
    out << SpreadLegend(report).toStdString() << '\n';
    for (const SectionRows& section : ReportSections(report)) {
        out << '\n' << section.caption.toStdString() << '\n';
        for (const SectionRows::Table& table : section.tables)
            PrintRows(out, table.rows);
        for (const QString& note : section.notes)
            out << "  " << note.toStdString() << '\n';
        if (const auto busy = BusyMeasurements(report, section.measurements); !busy.empty())
            out << "  busy neighbours:  " << BusyList(busy).toStdString() << '\n';
    }
    PrintTargets(out, report);
    const QStringList errors = ErrorLines(report);
    if (!errors.isEmpty()) {
        out << '\n' << ErrorHeading(report).toStdString() << '\n';
        for (const QString& error : errors)
            out << "  " << error.toStdString() << '\n';
    }
    // After errors of the measurement alone, the sums it checked were still right.
    if (const QString sums = SumsRightLine(report); !sums.isEmpty()) {
        out << '\n' << sums.toStdString() << '\n';
    }
    return out.str();
}
