#include "HeldReport.h"

#include "cli/writers/ReportPage.h"
#include "cli/writers/ReportTable.h"

#include <iostream>

HeldReport::HeldReport(bool csv)
{
    json_.SetOutputStream(&jsonText_);
    json_.SetErrorStream(&std::cerr);
    if (csv) {
        csv_ = std::make_unique<CsvReporter>();
        csv_->SetOutputStream(&csvText_);
        csv_->SetErrorStream(&std::cerr);
    }
}

bool HeldReport::ReportContext(const Context& context)
{
    const bool reported = json_.ReportContext(context);
    return (!csv_ || csv_->ReportContext(context)) && reported;
}

void HeldReport::ReportRuns(const std::vector<Run>& runs)
{
    json_.ReportRuns(runs);
    if (csv_)
        csv_->ReportRuns(runs);
}

void HeldReport::Finalize()
{
    json_.Finalize();
    if (csv_)
        csv_->Finalize();
    model_ = RunReport::Parse(QByteArray::fromStdString(jsonText_.str()), &modelError_);
}

std::optional<std::string> HeldReport::Text(ReportFormat format, std::string* error) const
{
    switch (format) {
    case ReportFormat::Json:
        return Json();
    case ReportFormat::Csv:
        return csvText_.str();
    case ReportFormat::Table:
    case ReportFormat::Html:
        break;
    }
    if (!model_) {
        *error = "cannot read the run's own report: " + modelError_.toStdString();
        return std::nullopt;
    }
    return format == ReportFormat::Table ? ReportTable(*model_) : ReportPage(*model_).toStdString();
}
