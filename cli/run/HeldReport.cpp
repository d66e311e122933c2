#include "HeldReport.h"

#include <iostream>

HeldReport::HeldReport(std::unique_ptr<BenchmarkReporter> display, std::unique_ptr<BenchmarkReporter> file,
                       std::unique_ptr<BenchmarkReporter> saved)
{
    display_.reporter = std::move(display);
    file_.reporter = std::move(file);
    saved_.reporter = std::move(saved);
    for (Held* held : {&display_, &file_, &saved_}) {
        if (!held->reporter)
            continue;
        held->reporter->SetOutputStream(&held->text);
        held->reporter->SetErrorStream(&std::cerr);
    }
}

bool HeldReport::ReportContext(const Context& context)
{
    bool reported = true;
    for (Held* held : {&display_, &file_, &saved_})
        if (held->reporter)
            reported = held->reporter->ReportContext(context) && reported;
    return reported;
}

void HeldReport::ReportRuns(const std::vector<Run>& runs)
{
    for (Held* held : {&display_, &file_, &saved_})
        if (held->reporter)
            held->reporter->ReportRuns(runs);
}

void HeldReport::Finalize()
{
    for (Held* held : {&display_, &file_, &saved_})
        if (held->reporter)
            held->reporter->Finalize();
}
