/*
 * Runs the compare command from its arguments to its exit code: it parses and checks the options,
 * gathers the report files, loads and compares the runs, then sends the result to standard output
 * and, if asked, to a file. Mistakes are looked for in an order that puts the cheap checks of the
 * command line before the reading of reports, and the reading before any output of the comparison.
 * Reasons for failure go to standard error, so standard output carries only the help or the
 * comparison. A regression gate, where one is set, is judged before the output but decides the
 * exit code only after it.
 */
#include "CompareProgram.h"

#include "cli/compare/CompareRender.h"
#include "cli/compare/Comparison.h"
#include "cli/compare/FailedHosts.h"
#include "cli/compare/History.h"
#include "cli/compare/HistorySteps.h"
#include "cli/compare/RegressionGate.h"
#include "cli/compare/SavedResults.h"
#include "cli/writers/Outputs.h"
#include "cli/writers/ReaderProcess.h"

#include <QCommandLineParser>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <memory>
#include <optional>

namespace {

// Gives back 2, the exit status the help text lists for mistakes and unreadable reports, so that a
// caller can print the reason and leave in one return statement.
int Fail(const QString& reason)
{
    std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(reason));
    return 2;
}

// Where a write failed, the reason on standard error; true where the text is written whole.
bool Sent(const std::optional<QString>& failed)
{
    // An empty optional means success here, the reverse of the usual reading, hence the negation
    // in the returned value.
    if (failed)
        std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(*failed));
    return !failed;
}

// An option given twice would leave one of its values unused, unsaid which.
std::optional<QString> RepeatedOption(const QCommandLineParser& parser, const QList<QCommandLineOption>& options)
{
    // optionNames lists each option found as it was spelled, repeats included, so both spellings
    // of one option must be counted together. With "-o a.html --out b.html" the list holds "o" and
    // "out", both are among the names of that option, times is 2 and the message names --out.
    // names().last() is the long name because the options with a short one list it first.
    const QStringList found = parser.optionNames();
    for (const QCommandLineOption& option : options) {
        const auto times = std::count_if(found.begin(), found.end(),
                                         [&](const QString& name) { return option.names().contains(name); });
        if (times > 1)
            return QStringLiteral("--%1 is given %2 times; give it once").arg(option.names().last()).arg(times);
    }
    return std::nullopt;
}

// Returns the exit code instead of leaving the process, so that the objects made on the way are
// destroyed in order. Exceptions are left to RunCompareProgram, which turns them into code 2.
int Compare(int argc, char** argv)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption format({QStringLiteral("f"), QStringLiteral("format")},
                                    QStringLiteral("The format on standard output: table, json, markdown or html "
                                                   "(default: table)."),
                                    QStringLiteral("format"));
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("out")},
                                 QStringLiteral("Also write the comparison to <file>, in the format --out-format "
                                                "names, else its extension (.txt, .json, .md, .html), else HTML."),
                                 QStringLiteral("file"));
    const QCommandLineOption outFormat(QStringLiteral("out-format"),
                                       QStringLiteral("The format of the --out file: table, json, markdown or html."),
                                       QStringLiteral("format"));
    const QCommandLineOption history(QStringLiteral("history"),
                                     QStringLiteral("Compare this machine's runs saved with --save, oldest first."));
    const QCommandLineOption failOnRegression(
        QStringLiteral("fail-on-regression"),
        QStringLiteral("With two reports, BASE and NEW: exit 1 where NEW is worse by more than <percent> on a "
                       "headline figure (per core, whole machine, lag p99), the U test's p below %1.")
            .arg(SignificantBelow),
        QStringLiteral("percent"));
    const QCommandLineOption acrossMachines(QStringLiteral("across-machines"),
                                            QStringLiteral("Compare runs of other hosts, processors or cores allowed "
                                                           "as runs of one machine."));
    const QCommandLineOption failedHost(QStringLiteral("failed-host"),
                                        QStringLiteral("Name a host of a fleet run that failed, and why, under the "
                                                       "runs; repeatable. A name holding ': ' is given quoted, as "
                                                       "JSON quotes a string."),
                                        QStringLiteral("name: reason"));
    const QCommandLineOption reference(QStringLiteral("reference-note"),
                                       QStringLiteral("Say on the page why the first report given is the one the "
                                                      "others are compared with."),
                                       QStringLiteral("text"));
    parser.addOptions({help, format, out, outFormat, history, failOnRegression, failedHost, acrossMachines, reference});
    parser.addPositionalArgument(QStringLiteral("reports"), QStringLiteral("JSON reports of zenthoral-bench."),
                                 QStringLiteral("[report.json...]"));
    // The program's name stays in the list as its first entry, since the parser skips that entry
    // and would otherwise swallow a real argument.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse only reports a mistake, where process would print its own message and end the program
    // with its own exit code, which the gate could not tell from a regression.
    if (!parser.parse(arguments))
        return Fail(parser.errorText() + QStringLiteral("\nTry 'zenthoral-bench compare --help' for more information."));
    // --failed-host alone may come again: once for each host.
    if (const auto repeated = RepeatedOption(
            parser, {help, format, out, outFormat, history, failOnRegression, acrossMachines, reference}))
        return Fail(*repeated);
    // Under the gate exit code 1 says "regressed": a failed write is not that.
    const int writeFailed = parser.isSet(failOnRegression) ? RegressionGate::CannotJudge : 1;
    // Checked before anything is done, so that nothing is read for an output that takes nothing.
    if (!Sent(Outputs::CheckStandardOutput()))
        return writeFailed;
    // Help is answered before any option's value is checked, so it is shown even beside a wrong
    // format or percentage. The section from the third line on drops the parser's own usage line
    // and the blank line after it, because the usage is written by hand here.
    if (parser.isSet(help))
        return Sent(Outputs::WriteStandardOutput(
                   QStringLiteral("Usage: zenthoral-bench compare [--format=FORMAT] [--out=FILE] [--history] "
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
                       .toUtf8()))
                   ? 0
                   : 1;
    // Stays empty unless --fail-on-regression is given, and its being set is what turns the gate
    // on further down. It can't be tested as a number, since 0 percent is a valid threshold.
    std::optional<double> regressionPercent;
    if (parser.isSet(failOnRegression)) {
        regressionPercent = RegressionGate::ParsePercent(parser.value(failOnRegression));
        if (!regressionPercent)
            return Fail(QStringLiteral("--fail-on-regression: '%1' is not a percentage (a number, 0 or more, as 5 or 2.5)")
                            .arg(parser.value(failOnRegression)));
    }
    std::vector<FailedHost> failed;
    // One malformed value ends the whole command: a failed host left out silently would make the
    // fleet look complete.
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
        // Named before the check for an empty history, so that a user whose saved files were all
        // skipped still learns why nothing is left.
        for (const QString& file : skipped)
            std::fprintf(stderr, "zenthoral-bench: skipped %s\n", qPrintable(file));
        if (saved->files.isEmpty())
            return Fail(QStringLiteral("no saved runs of this machine under %1; run zenthoral-bench --save first")
                            .arg(ResultsDirectory()));
        // The saved files come first and the reports named on the command line after them, so a
        // fresh report can be set at the end of this machine's history.
        files = saved->files + files;
    }
    // Failed hosts alone are enough to go on: a fleet of which no host delivered a report still
    // gets its output, with no runs in it.
    if (files.isEmpty() && failed.empty())
        return Fail(QStringLiteral("compare takes the JSON reports to compare, or --history\n"
                                   "Try 'zenthoral-bench compare --help' for more information."));

    // Asked only once the history's files have joined the list, so that the output is checked
    // against every report about to be read, not just those named on the command line.
    if (const auto refused = parser.isSet(out) ? RefusedOutput(parser.value(out), files, ResultsDirectory()) : std::nullopt)
        return Fail(*refused);
    CompareFormat shownFormat = CompareFormat::Table;
    // Both options are checked here, which is why the values parsed again below can be
    // dereferenced without another test.
    for (const QCommandLineOption* option : {&format, &outFormat})
        if (parser.isSet(*option) && !ParseCompareFormat(parser.value(*option)))
            return Fail(QStringLiteral("--%1=%2: the formats are table, json, markdown and html")
                            .arg(option->names().last(), parser.value(*option)));
    if (parser.isSet(format))
        shownFormat = *ParseCompareFormat(parser.value(format));
    if (parser.isSet(outFormat) && !parser.isSet(out))
        return Fail(QStringLiteral("--out-format=%1 is the format of the --out file, and no --out is named")
                        .arg(parser.value(outFormat)));
    // The file's format as asked, else as its name says; a name that says otherwise than asked would
    // surprise whoever opens it. A name that says nothing gets the page, as compare's --out always has.
    CompareFormat filedFormat = CompareFormat::Html;
    // With --out=a.json alone the file is JSON; with --out=a.json --out-format=html the two
    // disagree and the command ends; with --out=a.dat --out-format=markdown the name says nothing
    // and Markdown is taken; with --out=a.dat alone it is HTML.
    if (parser.isSet(out)) {
        const auto named = CompareFormatOfFile(parser.value(out));
        const auto asked = parser.isSet(outFormat) ? ParseCompareFormat(parser.value(outFormat)) : std::nullopt;
        if (asked && named && *asked != *named)
            return Fail(QStringLiteral("--out=%1 is named for %2, and --out-format=%3 asks for %3; give one of the two, "
                                       "or make them agree")
                            .arg(parser.value(out), CompareFormatName(*named), CompareFormatName(*asked)));
        filedFormat = asked ? *asked : named ? *named : CompareFormat::Html;
    }
    QString error;
    auto runs = LoadRuns(files, &error);
    if (!runs)
        return Fail(error);
    if (parser.isSet(history))
        NameByOrder(*runs);
    // Comes before the gate and both renderings, which work on these same runs. Nothing is
    // returned to test here; a standard exception thrown from it ends the command with code 2.
    CompareRuns(*runs, parser.isSet(acrossMachines) ? Machines::Across : Machines::Alike);
    std::optional<RegressionGate::Verdict> gate;
    if (regressionPercent) {
        // Judged ahead of the output because a number of runs other than two must end the command
        // with only the gate's messages. With two runs the verdict is kept until the comparison
        // has been written.
        gate = RegressionGate::Judge(*runs, *regressionPercent);
        if (runs->size() != 2) // nothing to show of a mistake in the command line
            return Fail(gate->messages.join(QLatin1Char('\n')));
    }
    // Opened before anything is printed, so that a page that cannot be written is known first.
    Outputs page;
    if (const auto refused = parser.isSet(out) ? page.OpenFile(parser.value(out)) : std::nullopt)
        return Fail(*refused);

    // A history is read as a course over time, so its rows keep their order; ranking them by speed
    // would hide where a change set in.
    const RowOrder order = parser.isSet(history) ? RowOrder::Given : RowOrder::Ranked;
    // Lives until the function returns, so both renderings below take place while it exists.
    const OffscreenApplication application(argv);
    const CompareExtras extras{order, failed, skipped, parser.value(reference)};
    // The runs are rendered once for each output, as the two formats are independent:
    // --format=json --out=a.html prints JSON and files a page. If standard output fails, the file
    // is not written and the gate's messages are not printed.
    if (!Sent(Outputs::WriteStandardOutput(RenderComparison(shownFormat, *runs, extras))))
        return writeFailed;
    if (page.HasFile() && !Sent(page.WriteFile(RenderComparison(filedFormat, *runs, extras))))
        return writeFailed;
    if (!gate)
        return 0;
    // Printed after the comparison and on standard error, so that JSON on standard output stays
    // parseable.
    for (const QString& message : gate->messages)
        std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(message));
    return gate->exitCode;
}

} // namespace

// Keeps code 1 from standing for a crash: both handlers return 2 through Fail, so a script that
// uses the gate does not take an exception for a regression. bad_alloc is caught first because it
// derives from std::exception, whose handler would otherwise take it.
int RunCompareProgram(int argc, char** argv)
{
    EndReaderAtSignals();
    // A command-line tool ends with its reason on standard error: never with a box that no one sees.
    try {
        return Compare(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("cannot compare: out of memory"));
    } catch (const std::exception& error) {
        return Fail(QStringLiteral("cannot compare: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}
