/*
 * Turns the report's raw JSON entries into CSV text in two passes: the first gathers the counter
 * names of all entries, the second writes one row for each entry. The header line, the rows of
 * figures and the rows of errors must keep the same cells in the same order, as nothing else ties
 * a value to its column.
 */
#include "ReportCsv.h"

#include "cli/report/NumberText.h"
#include "cli/report/RunReport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <sstream>

namespace {

// A field in double quotes, each quote in it doubled, as RFC 4180 has it.
std::string Quoted(const QString& text)
{
    std::string quoted = "\"";
    // Going through the UTF-8 bytes is enough, since no byte of a longer character equals a quote.
    for (const char c : text.toStdString()) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string Number(const QJsonValue& value)
{
    // A field the entry lacks reads as undefined, not as a double, and so gives an empty cell.
    return value.isDouble() ? NumberText::Significant(value.toDouble(), 9) : std::string();
}

} // namespace

std::string ReportCsv(const RunReport& report)
{
    const QJsonArray entries = report.Raw().value(QLatin1String("benchmarks")).toArray();
    QStringList counters;
    for (const QJsonValue& entry : entries)
        for (const QString& field : entry.toObject().keys())
            if (RunReport::IsCounter(field) && !counters.contains(field))
                counters << field;
    std::ostringstream out;
    out << "name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,error_occurred,"
           "error_message";
    for (const QString& counter : counters)
        out << ',' << Quoted(counter);
    out << '\n';
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const auto text = [&](const char* field) { return entry.value(QLatin1String(field)).toString(); };
        out << Quoted(text("name")) << ',';
        // A failed entry leaves the seven cells from iterations to label empty, and its counters
        // too, yet its row has as many cells as the others.
        const bool failed = entry.value(QLatin1String("error_occurred")).toBool();
        if (failed)
            out << ",,,,,,,true," << Quoted(text("error_message"));
        else
            out << Number(entry.value(QLatin1String("iterations"))) << ',' << Number(entry.value(QLatin1String("real_time")))
                << ',' << Number(entry.value(QLatin1String("cpu_time"))) << ',' << text("time_unit").toStdString() << ",,,"
                << Quoted(text("label")) << ",false,";
        for (const QString& counter : counters)
            out << ',' << (failed ? std::string() : Number(entry.value(counter)));
        out << '\n';
    }
    return out.str();
}
