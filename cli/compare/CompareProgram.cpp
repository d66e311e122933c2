#include "CompareProgram.h"

#include "cli/compare/ComparePage.h"
#include "cli/compare/Comparison.h"
#include "cli/compare/FailedHosts.h"
#include "cli/compare/History.h"
#include "cli/compare/RegressionGate.h"
#include "cli/compare/SavedResults.h"
#include "cli/run/OutputFile.h"
#include "cli/run/OutputTarget.h"
#include "cli/writers/ReportTable.h"
#include "app/Startup.h"

#include <QCommandLineParser>
#include <QFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <memory>
#include <optional>
#include <sstream>

namespace {

int Fail(const QString& reason)
{
    std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(reason));
    return 2;
}

// Writes the text whole and closes the output, as every write of the program is checked; false, with the
// reason on standard error, where any of it failed.
bool Send(OutputFile& output, const QByteArray& text)
{
    output.Stream().write(text.constData(), std::streamsize(text.size()));
    if (const auto failed = output.Close()) {
        std::fprintf(stderr, "zenthoral-bench: %s\n", failed->c_str());
        return false;
    }
    return true;
}

// An option given twice would leave one of its values unused, unsaid which.
std::optional<QString> RepeatedOption(const QCommandLineParser& parser, const QList<QCommandLineOption>& options)
{
    const QStringList found = parser.optionNames();
    for (const QCommandLineOption& option : options) {
        const auto times = std::count_if(found.begin(), found.end(), [&](const QString& name) { return option.names().contains(name); });
        if (times > 1)
            return QStringLiteral("--%1 is given %2 times; give it once").arg(option.names().last()).arg(times);
    }
    return std::nullopt;
}

// What a history's table cannot show: the changes between runs, and the runs placed by their files' time.
std::string HistoryNotes(const std::vector<ComparedRun>& runs)
{
    std::ostringstream out;
    for (const RunChange& change : Changes(runs))
        out << "Changed before run " << change.run + 1 << " (" << runs[change.run].label.toStdString()
            << "): " << change.what.toStdString() << '\n';
    for (std::size_t index = 0; index < runs.size(); ++index)
        if (!RunInstant(runs[index].report))
            out << "Run " << index + 1 << " (" << runs[index].label.toStdString()
                << "): its date names no time zone; placed by its file's time\n";
    return out.str();
}

QByteArray TextReport(const std::vector<ComparedRun>& runs, RowOrder order, const QStringList& skipped)
{
    std::ostringstream out;
    out << "zenthoral-bench compare: " << runs.size() << (runs.size() == 1 ? " run" : " runs")
        << "; per core: sums per second of a lone worker; whole machine: of all the workers\n";
    PrintRows(out, ComparisonRows(runs, order));
    if (order == RowOrder::Given)
        out << HistoryNotes(runs);
    const std::vector<QStringList> differences = DifferenceRows(runs);
    if (differences.size() > 1) {
        out << "\nHow the second run differs from the first. " << UTestNote().toStdString() << '\n';
        PrintRows(out, differences);
    }
    for (const QString& file : skipped)
        out << "skipped " << file.toStdString() << '\n';
    return QByteArray::fromStdString(out.str());
}

int Compare(int argc, char** argv)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("out")},
                                 QStringLiteral("Also write the comparison to <file> as an HTML page."),
                                 QStringLiteral("file"));
    const QCommandLineOption history(QStringLiteral("history"),
                                     QStringLiteral("Compare this machine's runs saved with --save, oldest first."));
    const QCommandLineOption failOnRegression(
        QStringLiteral("fail-on-regression"),
        QStringLiteral("With two reports, BASE and NEW: exit 1 where NEW is worse by more than <percent> on a "
                       "headline figure (per core, whole machine, lag p99), the U test's p below 0.05."),
        QStringLiteral("percent"));
    const QCommandLineOption failedHost(QStringLiteral("failed-host"),
                                        QStringLiteral("Name a host of a fleet run that failed, and why, under the "
                                                       "runs; repeatable. A name holding ': ' is given quoted, as "
                                                       "JSON quotes a string."),
                                        QStringLiteral("name: reason"));
    const QCommandLineOption reference(QStringLiteral("reference-note"),
                                       QStringLiteral("Say on the page why the first report given is the one the "
                                                      "others are compared with."),
                                       QStringLiteral("text"));
    parser.addOptions({help, out, history, failOnRegression, failedHost, reference});
    parser.addPositionalArgument(QStringLiteral("reports"), QStringLiteral("JSON reports of zenthoral-bench."),
                                 QStringLiteral("[report.json...]"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments))
        return Fail(parser.errorText() + QStringLiteral("\nTry 'zenthoral-bench compare --help' for more information."));
    // --failed-host alone may come again: once for each host.
    if (const auto repeated = RepeatedOption(parser, {help, out, history, failOnRegression, reference}))
        return Fail(*repeated);
    // Under the gate exit code 1 says "regressed": a failed write is not that.
    const int writeFailed = parser.isSet(failOnRegression) ? RegressionGate::CannotJudge : 1;
    // Checked before anything is done: the start-up would give a closed standard output /dev/null.
    std::unique_ptr<OutputFile> standardOutput;
    if (const auto closed = OutputFile::StandardOutput(standardOutput)) {
        std::fprintf(stderr, "zenthoral-bench: %s\n", closed->c_str());
        return writeFailed;
    }
    if (parser.isSet(help))
        return Send(*standardOutput,
                    QStringLiteral("Usage: zenthoral-bench compare [--out=FILE.html] [--history] "
                                   "[--failed-host='NAME: REASON']... [report.json...]\n"
                                   "       zenthoral-bench compare BASE.json NEW.json --fail-on-regression=PERCENT\n\n"
                                   "%1\n"
                                   "Exit status:\n"
                                   "  0  compared; under --fail-on-regression, no regression\n"
                                   "  1  a regression under --fail-on-regression, named on standard error; without it,\n"
                                   "     a write that failed\n"
                                   "  2  a mistake in the command line, a report that cannot be read, runs that cannot\n"
                                   "     be compared, or too few repeats for the gate to judge\n")
                        .arg(parser.helpText().section(QLatin1Char('\n'), 2).trimmed() + QLatin1Char('\n'))
                        .toUtf8())
                   ? 0
                   : 1;
    std::optional<double> regressionPercent;
    if (parser.isSet(failOnRegression)) {
        regressionPercent = RegressionGate::ParsePercent(parser.value(failOnRegression));
        if (!regressionPercent)
            return Fail(QStringLiteral("--fail-on-regression: '%1' is not a percentage (a number, 0 or more, as 5 or 2.5)")
                            .arg(parser.value(failOnRegression)));
    }
    std::vector<FailedHost> failed;
    for (const QString& text : parser.values(failedHost)) {
        const auto host = ParseFailedHost(text);
        if (!host)
            return Fail(QStringLiteral("--failed-host takes a host's name and why, as 'NAME: REASON', not '%1'").arg(text));
        failed.push_back(*host);
    }
    QStringList files = parser.positionalArguments();
    QStringList skipped;
    if (parser.isSet(history)) {
        QString error;
        const auto saved = LoadHistory(QSysInfo::machineHostName(), &error);
        if (!saved)
            return Fail(error);
        skipped = saved->skipped;
        for (const QString& file : skipped)
            std::fprintf(stderr, "zenthoral-bench: skipped %s\n", qPrintable(file));
        if (saved->files.isEmpty())
            return Fail(QStringLiteral("no saved runs of this machine under %1; run zenthoral-bench --save first")
                            .arg(ResultsDirectory()));
        files = saved->files + files;
    }
    if (files.isEmpty() && failed.empty())
        return Fail(QStringLiteral("compare takes the JSON reports to compare, or --history\n"
                                   "Try 'zenthoral-bench compare --help' for more information."));

    if (const auto refused = parser.isSet(out) ? RefusedOutput(parser.value(out), files) : std::nullopt)
        return Fail(*refused);
    QString error;
    auto runs = LoadRuns(files, &error);
    if (!runs)
        return Fail(error);
    CompareRuns(*runs);
    std::optional<RegressionGate::Verdict> gate;
    if (regressionPercent) {
        gate = RegressionGate::Judge(*runs, *regressionPercent);
        if (runs->size() != 2) // nothing to show of a mistake in the command line
            return Fail(gate->messages.join(QLatin1Char('\n')));
    }
    // Opened before anything is printed, so that a page that cannot be written is known first.
    std::unique_ptr<OutputFile> page;
    if (parser.isSet(out))
        if (const auto refused = OutputFile::Create(QFile::encodeName(parser.value(out)).toStdString(), page))
            return Fail(QString::fromLocal8Bit(refused->c_str()));
    // A page made here and never written whole, whatever ended the comparison, is not left behind.
    bool pageWritten = false;
    const auto leaveNoPage = qScopeGuard([&] {
        if (page && !pageWritten)
            page->Discard();
    });

    // As for a run: over SSH there is often no runtime directory, and the toolkit would warn of it.
    QTemporaryDir runtimeDirectory;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDirectory.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDirectory.path()));
    const RowOrder order = parser.isSet(history) ? RowOrder::Given : RowOrder::Ranked;
    StartupHooks hooks;
    // The charts need the application object and nothing of a window.
    hooks.platform = "offscreen";
    hooks.createForm = NoMainForm;
    hooks.run = [&](TApplication&) {
        if (!Send(*standardOutput, TextReport(*runs, order, skipped) + FailedHostsText(failed, *runs).toUtf8()))
            return writeFailed;
        if (page && !(pageWritten = Send(*page, ComparePage(*runs, order, failed, skipped, parser.value(reference)).toUtf8())))
            return writeFailed;
        if (!gate)
            return 0;
        for (const QString& message : gate->messages)
            std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(message));
        return gate->exitCode;
    };
    return StartProgram(1, argv, hooks);
}

} // namespace

int RunCompareProgram(int argc, char** argv)
{
    // A command-line tool ends with its reason on standard error: never with a box that no one sees.
    try {
        return Compare(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("cannot compare: out of memory"));
    } catch (const std::exception& error) {
        return Fail(QStringLiteral("cannot compare: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}
