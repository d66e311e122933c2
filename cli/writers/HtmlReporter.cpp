/*
 * Buffers the benchmark library's JSON in memory and turns it into a page once the runs are over.
 * Context and runs are only passed on to the inner reporter; parsing and page making wait for the
 * end.
 */
#include "HtmlReporter.h"

#include "cli/writers/ReportPage.h"
#include "cli/report/RunReport.h"

#include <QByteArray>
#include <QString>

HtmlReporter::HtmlReporter()
{
    jsonReporter_.SetOutputStream(&json_);
    jsonReporter_.SetErrorStream(&json_);
}

bool HtmlReporter::ReportContext(const Context& context)
{
    return jsonReporter_.ReportContext(context);
}

void HtmlReporter::ReportRuns(const std::vector<Run>& runs)
{
    jsonReporter_.ReportRuns(runs);
}

void HtmlReporter::Finalize()
{
    // The inner reporter closes its JSON document here, so the buffer must not be parsed earlier.
    jsonReporter_.Finalize();
    QString error;
    const auto report = RunReport::Parse(QByteArray::fromStdString(json_.str()), &error);
    if (!report) {
        GetErrorStream() << "zenthoral-bench: cannot make the HTML report: " << error.toStdString() << '\n';
        return;
    }
    GetOutputStream() << ReportPage(*report).toStdString();
}
