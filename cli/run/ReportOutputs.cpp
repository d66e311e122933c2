#include "ReportOutputs.h"

#include "cli/run/Options.h"
#include "cli/report/ReportFormat.h"

#include <cstdio>
#include <vector>

namespace {

void SayWhy(const std::string& reason)
{
    std::fprintf(stderr, "zenthoral-bench: %s\n", reason.c_str());
}

} // namespace

std::optional<int> ReportOutputs::Open(const Options& options)
{
    if (const auto failed = OutputFile::StandardOutput(standardOutput_)) {
        SayWhy(*failed);
        return 1;
    }
    if (!options.out.empty()) {
        if (const auto failed = OutputFile::Create(options.out, file_)) {
            SayWhy(*failed);
            return 2;
        }
    }
    return std::nullopt;
}

benchmark::BenchmarkReporter* ReportOutputs::Reporter(const Options& options, const Machine& machine)
{
    reporter_ = std::make_unique<HeldReport>(MakeReporter(options.format, machine),
                                             file_ ? MakeReporter(options.outFormat, machine) : nullptr,
                                             options.save ? MakeReporter(ReportFormat::Json, machine) : nullptr);
    return reporter_.get();
}

int ReportOutputs::Close()
{
    if (reporter_) {
        standardOutput_->Stream() << reporter_->Display();
        if (file_)
            file_->Stream() << reporter_->File();
    }
    int exitCode = 0;
    for (auto* output : {&standardOutput_, &file_}) {
        if (!*output)
            continue;
        (*output)->BeforeWrite(nullptr);
        if (const auto failed = (*output)->Close()) {
            SayWhy(*failed);
            exitCode = 1;
        }
        output->reset();
    }
    return exitCode;
}

void ReportOutputs::Discard()
{
    for (auto* output : {&standardOutput_, &file_})
        if (*output)
            (*output)->Discard();
}

std::string ReportOutputs::Saved() const
{
    return reporter_ ? reporter_->Saved() : std::string();
}
