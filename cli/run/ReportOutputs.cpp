/*
 * Takes a run's reports from memory to their destinations. Open() comes first, since Reporter()
 * asks for the --out format only when file_ is set. After the run either Close() renders and
 * writes the held reports, or Discard() writes none. Saved() reads the same held report and is
 * empty before Reporter() was called.
 */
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

benchmark::BenchmarkReporter* ReportOutputs::Reporter(const Options& options)
{
    format_ = options.format;
    outFormat_ = options.outFormat;
    std::vector<ReportFormat> formats{format_, ReportFormat::Json}; // the JSON for the saved results
    if (file_)
        formats.push_back(outFormat_);
    reporter_ = std::make_unique<HeldReport>(std::move(formats));
    return reporter_.get();
}

int ReportOutputs::Close()
{
    int exitCode = 0;
    if (reporter_) {
        const std::pair<std::unique_ptr<OutputFile>*, ReportFormat> outputs[]
            = {{&standardOutput_, format_}, {&file_, outFormat_}};
        // A format that yields no text costs only its own output; the other is still written.
        for (const auto& [output, format] : outputs) {
            if (!*output)
                continue;
            std::string error;
            if (const auto text = reporter_->Text(format, &error))
                (*output)->Stream() << *text;
            else {
                SayWhy(error);
                exitCode = 1;
            }
        }
    }
    // The last chunk is written only in Close(), so a failure of the text streamed above may first
    // show here. Both outputs are closed even when the first one fails.
    for (auto* output : {&standardOutput_, &file_}) {
        if (!*output)
            continue;
        (*output)->BeforeWrite(nullptr);
        if (const auto failed = (*output)->Close()) {
            SayWhy(*failed);
            exitCode = 1;
        }
        // An empty pointer makes a later Close() or Discard() skip this output.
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
    return reporter_ ? reporter_->Json() : std::string();
}
