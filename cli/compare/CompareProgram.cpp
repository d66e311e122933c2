#include "CompareProgram.h"

#include "cli/compare/ComparePage.h"
#include "cli/compare/Comparison.h"
#include "cli/compare/History.h"
#include "cli/compare/RegressionGate.h"
#include "cli/compare/SavedResults.h"
#include "cli/run/OutputTarget.h"
#include "cli/writers/TextTable.h"
#include "app/Startup.h"

#include <QCommandLineParser>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <sstream>

namespace {

int Fail(const QString& reason)
{
    std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(reason));
    return 2;
}

bool Write(std::FILE* stream, const QByteArray& text, const QString& name)
{
    errno = 0;
    if (std::fwrite(text.constData(), 1, std::size_t(text.size()), stream) == std::size_t(text.size())
        && std::fflush(stream) == 0)
        return true;
    std::fprintf(stderr, "zenthoral-bench: cannot write %s: %s\n", qPrintable(name), std::strerror(errno ? errno : EIO));
    return false;
}

bool WriteFile(const QString& name, const QByteArray& text)
{
    std::FILE* const file = std::fopen(QFile::encodeName(name).constData(), "w");
    if (!file) {
        std::fprintf(stderr, "zenthoral-bench: cannot write %s: %s\n", qPrintable(name), std::strerror(errno));
        return false;
    }
    const bool written = Write(file, text, name);
    if (std::fclose(file) != 0 && written) {
        std::fprintf(stderr, "zenthoral-bench: cannot write %s: %s\n", qPrintable(name), std::strerror(errno));
        return false;
    }
    return written;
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
    const auto print = [&out](const std::vector<QStringList>& rows) {
        TextTable table;
        for (const QStringList& row : rows) {
            std::vector<std::string> cells;
            for (const QString& cell : row)
                cells.push_back(cell.toStdString());
            table.Add(std::move(cells));
        }
        table.Print(out, "  ");
    };
    print(ComparisonRows(runs, order));
    if (order == RowOrder::Given)
        out << HistoryNotes(runs);
    const std::vector<QStringList> differences = DifferenceRows(runs);
    if (differences.size() > 1) {
        out << "\nHow the second run differs from the first. " << UTestNote().toStdString() << '\n';
        print(differences);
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
    parser.addOptions({help, out, history, failOnRegression});
    parser.addPositionalArgument(QStringLiteral("reports"), QStringLiteral("JSON reports of zenthoral-bench."),
                                 QStringLiteral("[report.json...]"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments))
        return Fail(parser.errorText() + QStringLiteral("\nTry 'zenthoral-bench compare --help' for more information."));
    if (parser.isSet(help)) {
        std::fputs(qPrintable(QStringLiteral("Usage: zenthoral-bench compare [--out=FILE.html] [--history] "
                                             "[report.json...]\n"
                                             "       zenthoral-bench compare BASE.json NEW.json "
                                             "--fail-on-regression=PERCENT\n\n")
                              + parser.helpText().section(QLatin1Char('\n'), 2)),
                   stdout);
        return 0;
    }
    std::optional<double> regressionPercent;
    if (parser.isSet(failOnRegression)) {
        regressionPercent = RegressionGate::ParsePercent(parser.value(failOnRegression));
        if (!regressionPercent)
            return Fail(QStringLiteral("--fail-on-regression: '%1' is not a percentage (a number, 0 or more, as 5 or 2.5)")
                            .arg(parser.value(failOnRegression)));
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
    if (files.isEmpty())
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
        // Under the gate exit code 1 says "regressed": a failed write is not that.
        if (!Write(stdout, TextReport(*runs, order, skipped), QStringLiteral("standard output")))
            return gate ? RegressionGate::CannotJudge : 1;
        if (parser.isSet(out) && !WriteFile(parser.value(out), ComparePage(*runs, order).toUtf8()))
            return gate ? RegressionGate::CannotJudge : 1;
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
