#include "CompareProgram.h"

#include "cli/compare/ComparePage.h"
#include "cli/compare/Comparison.h"
#include "cli/compare/FailedHosts.h"
#include "cli/compare/SavedResults.h"
#include "cli/writers/TextTable.h"
#include "app/Startup.h"

#include <QCommandLineParser>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

QByteArray TextReport(const std::vector<ComparedRun>& runs, RowOrder order)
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
    const std::vector<QStringList> differences = DifferenceRows(runs);
    if (differences.size() > 1) {
        out << "\nDo the two differ? Beyond the spread where their interquartile ranges do not overlap.\n";
        print(differences);
    }
    return QByteArray::fromStdString(out.str());
}

} // namespace

int RunCompareProgram(int argc, char** argv)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("out")},
                                 QStringLiteral("Also write the comparison to <file> as an HTML page."),
                                 QStringLiteral("file"));
    const QCommandLineOption history(QStringLiteral("history"),
                                     QStringLiteral("Compare this machine's runs saved with --save, oldest first."));
    const QCommandLineOption failedHost(QStringLiteral("failed-host"),
                                        QStringLiteral("Name a host that gave no report, and why, beside the runs "
                                                       "(a fleet run; repeatable)."),
                                        QStringLiteral("name: reason"));
    parser.addOptions({help, out, history, failedHost});
    parser.addPositionalArgument(QStringLiteral("reports"), QStringLiteral("JSON reports of zenthoral-bench."),
                                 QStringLiteral("[report.json...]"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments))
        return Fail(parser.errorText() + QStringLiteral("\nTry 'zenthoral-bench compare --help' for more information."));
    if (parser.isSet(help)) {
        std::fputs(qPrintable(QStringLiteral("Usage: zenthoral-bench compare [--out=FILE.html] [--history] [--failed-host='NAME: REASON']... "
                                             "[report.json...]\n\n")
                              + parser.helpText().section(QLatin1Char('\n'), 2)),
                   stdout);
        return 0;
    }
    std::vector<FailedHost> failed;
    for (const QString& text : parser.values(failedHost)) {
        const auto host = ParseFailedHost(text);
        if (!host)
            return Fail(QStringLiteral("--failed-host takes a host's name and why, as 'NAME: REASON', not '%1'").arg(text));
        failed.push_back(*host);
    }
    QStringList files = parser.positionalArguments();
    if (parser.isSet(history)) {
        const QStringList saved = HistoryFiles(QSysInfo::machineHostName());
        if (saved.isEmpty())
            return Fail(QStringLiteral("no saved runs of this machine under %1; run zenthoral-bench --save first")
                            .arg(ResultsDirectory()));
        files = saved + files;
    }
    if (files.isEmpty() && failed.empty())
        return Fail(QStringLiteral("compare takes the JSON reports to compare, or --history\n"
                                   "Try 'zenthoral-bench compare --help' for more information."));

    QString error;
    auto runs = LoadRuns(files, &error);
    if (!runs)
        return Fail(error);
    CompareRuns(*runs);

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
        if (!Write(stdout, TextReport(*runs, order) + FailedHostsText(failed).toUtf8(), QStringLiteral("standard output")))
            return 1;
        if (parser.isSet(out) && !WriteFile(parser.value(out), ComparePage(*runs, order, failed).toUtf8()))
            return 1;
        return 0;
    };
    return StartProgram(1, argv, hooks);
}
