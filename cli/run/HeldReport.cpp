/*
 * Feeds each run to a JSON reporter, and to a CSV reporter when that format is asked for, both
 * writing into string streams. Finalize then turns the text into one string per requested format,
 * which Text looks up; before Finalize, Text has only an error to give.
 */
#include "HeldReport.h"

#include "cli/writers/ReportPage.h"
#include "cli/writers/ReportTable.h"

#include <algorithm>
#include <iostream>

HeldReport::HeldReport(std::vector<ReportFormat> formats)
    : formats_(std::move(formats))
{
    const bool csv = std::find(formats_.begin(), formats_.end(), ReportFormat::Csv) != formats_.end();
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
    // Called outside the condition, so that both reporters get the context even when one of them
    // refuses it.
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
    // The JSON has to be completed before it is parsed below.
    json_.Finalize();
    if (csv_)
        csv_->Finalize();
    QString error;
    const auto report = RunReport::Parse(QByteArray::fromStdString(jsonText_.str()), &error);
    for (const ReportFormat format : formats_) {
        if (format == ReportFormat::Json)
            texts_[format] = jsonText_.str();
        else if (format == ReportFormat::Csv)
            texts_[format] = csvText_.str();
        else if (report)
            texts_[format] = format == ReportFormat::Table ? ReportTable(*report) : ReportPage(*report).toStdString();
    }
    // Only the table and the page are lost here: the JSON and CSV texts are already stored, and
    // Text still returns them.
    if (!report)
        error_ = "cannot read the run's own report: " + error.toStdString();
}

std::optional<std::string> HeldReport::Text(ReportFormat format, std::string* error) const
{
    const auto found = texts_.find(format);
    if (found != texts_.end())
        return found->second;
    *error = error_.empty() ? std::string("the report was not made") : error_;
    return std::nullopt;
}
