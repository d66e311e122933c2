/*
 * Sends one run's results to standard output and, when a path is given, to a file too, through a
 * single reporter that forwards to one reporter for each output. Open has to succeed before
 * Reporter, which dereferences the outputs, and Close comes last, when the returned reporter is no
 * longer in use. Failures to open or write are told on standard error and turned into an exit
 * code.
 */
#include "ReportOutputs.h"

#include "Options.h"
#include "Progress.h"
#include "ReportFormat.h"

#include <cstdio>
#include <vector>

namespace {

void SayWhy(const std::string& reason)
{
    std::fprintf(stderr, "zenthoral-bench: %s\n", reason.c_str());
}

// Google Benchmark takes one display reporter and one file reporter, whose file it opens itself;
// this one reporter stands for both and hands each of them everything.
class BothReporters : public benchmark::BenchmarkReporter {
public:
    BothReporters(std::vector<std::unique_ptr<benchmark::BenchmarkReporter>> reporters, Progress& progress)
        : reporters_(std::move(reporters))
        , progress_(progress)
    {
    }

    bool ReportContext(const Context& context) override
    {
        bool go = true;
        // The call stands left of &&, so a reporter still gets the context after an earlier one
        // has refused.
        for (const auto& reporter : reporters_)
            go = reporter->ReportContext(context) && go;
        return go;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& reporter : reporters_)
            reporter->ReportRuns(runs);
    }

    void Finalize() override
    {
        progress_.Finish();
        for (const auto& reporter : reporters_) {
            reporter->Finalize();
            reporter->GetOutputStream().flush();
        }
    }

private:
    std::vector<std::unique_ptr<benchmark::BenchmarkReporter>> reporters_;
    Progress& progress_;
};

} // namespace

// Returns nothing on success, 1 when standard output fails and 2 when the file does.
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

benchmark::BenchmarkReporter* ReportOutputs::Reporter(const Options& options, const Machine& machine,
                                                      Progress& progress)
{
    std::vector<std::unique_ptr<benchmark::BenchmarkReporter>> reporters;
    const auto add = [&](ReportFormat format, OutputFile& output) {
        // The hook holds a reference to the progress bar, which must therefore live until Close
        // removes the hook.
        if (output.IsTerminal())
            output.BeforeWrite([&progress] { progress.Erase(); });
        reporters.push_back(MakeReporter(format, machine));
        reporters.back()->SetOutputStream(&output.Stream());
    };
    add(options.format, *standardOutput_);
    if (file_)
        add(options.outFormat, *file_);
    reporter_ = std::make_unique<BothReporters>(std::move(reporters), progress);
    // Ownership stays here: the pointer is good until Close or another call of Reporter.
    return reporter_.get();
}

int ReportOutputs::Close()
{
    reporter_.reset(); // the progress bar it knows goes before the outputs do
    int exitCode = 0;
    for (auto* output : {&standardOutput_, &file_}) {
        // The file is null when no path was given; after a first Close both are, so a second one
        // returns 0.
        if (!*output)
            continue;
        (*output)->BeforeWrite(nullptr);
        // A failure does not end the loop, so the other output is still closed.
        if (const auto failed = (*output)->Close()) {
            SayWhy(*failed);
            exitCode = 1;
        }
        output->reset();
    }
    return exitCode;
}
