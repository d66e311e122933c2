/*
 * Parses the JSON once and passes that one model to the writer of the wanted format.
 */
#include "ReportRender.h"

#include "cli/report/RunReport.h"
#include "cli/writers/ReportCsv.h"
#include "cli/writers/ReportPage.h"
#include "cli/writers/ReportTable.h"

std::optional<QByteArray> RenderReport(const QByteArray& json, ReportFormat format, QString* error, std::size_t textWidth)
{
    const auto report = RunReport::Parse(json, error);
    if (!report)
        return std::nullopt;
    switch (format) {
    case ReportFormat::Json:
        // Given back only after it has parsed, so text that is no report fails here as in the
        // other formats.
        return json;
    case ReportFormat::Csv:
        return QByteArray::fromStdString(ReportCsv(*report));
    case ReportFormat::Html:
        return ReportPage(*report).toUtf8();
    case ReportFormat::Table:
        break;
    }
    return QByteArray::fromStdString(ReportTable(*report, textWidth));
}
