/*
 * Renders a saved JSON report again, to standard output and, when asked, into a file as well.
 * RunReportProgram wraps Report so that an exception becomes an exit code, and Report works in a
 * fixed order: check the command line, read the input, open the output file, render, write. Both
 * renderings are complete in memory before the first byte goes out, so a report that cannot be
 * rendered leaves standard output empty. Mistakes and unreadable reports return 2 through Fail,
 * and a failed write returns 1 through Sent.
 */
#include "ReportProgram.h"

#include "cli/compare/SavedResults.h"
#include "cli/run/Options.h"
#include "cli/writers/Outputs.h"
#include "cli/writers/ReaderProcess.h"
#include "cli/writers/ReportRender.h"

#include <QCommandLineParser>
#include <QFile>

#include <cstdio>
#include <exception>
#include <new>

namespace {

// Returns 2 in every case, so that a caller can print the reason and leave in one statement. The
// hint is for mistakes in how the command was typed, where the help would answer.
int Fail(const QString& reason, bool hint = false)
{
    std::fprintf(stderr, "zenthoral-bench: %s\n%s", qPrintable(reason),
                 hint ? "Try 'zenthoral-bench report --help' for more information.\n" : "");
    return 2;
}

// Turns the outcome of a write or check into a bool: nullopt means success, and a text is the
// reason, printed here. The exit code is left to the caller.
bool Sent(const std::optional<QString>& failed)
{
    if (failed)
        std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(*failed));
    return !failed;
}

int Report(int argc, char** argv)
{
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption format({QStringLiteral("f"), QStringLiteral("format")},
                                    QStringLiteral("The format on standard output: table, json, csv or html (default: table)."),
                                    QStringLiteral("format"));
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("out")},
                                 QStringLiteral("Also write the report to <file>, in the format --out-format names, else "
                                                "its extension, else JSON, as a run does."),
                                 QStringLiteral("file"));
    const QCommandLineOption outFormat(QStringLiteral("out-format"),
                                       QStringLiteral("The format of the --out file: json, csv, html or table."),
                                       QStringLiteral("format"));
    parser.addOptions({help, format, out, outFormat});
    parser.addPositionalArgument(QStringLiteral("report"), QStringLiteral("A JSON report of zenthoral-bench."),
                                 QStringLiteral("FILE.json"));
    // The parser takes the first argument for the program's name and skips it, so argv[0] is not
    // counted among the positional files.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments))
        return Fail(parser.errorText(), true);
    // The parser's value() would quietly take the last of several: --format=csv --format=json
    // would give json. Two values are refused here instead, and names().last() gives the long name
    // for the message.
    for (const QCommandLineOption& option : {help, format, out, outFormat})
        if (parser.values(option).size() > 1)
            return Fail(QStringLiteral("--%1 is given %2 times; give it once")
                            .arg(option.names().last())
                            .arg(parser.values(option).size()));
    // Comes before the help, which is written to standard output too.
    if (!Sent(Outputs::CheckStandardOutput()))
        return 1;
    // Answered before the files are counted, so that --help works without a FILE.json. The first
    // two lines of the parser's own text are cut, since the usage line is written out here.
    if (parser.isSet(help))
        return Sent(Outputs::WriteStandardOutput(
                   QStringLiteral(
                       "Usage: zenthoral-bench report FILE.json [--format=FORMAT] [--out=FILE] [--out-format=FORMAT]\n\n%1\n"
                       "Exit status:\n"
                       "  0  rendered\n"
                       "  1  a write that failed\n"
                       "  2  a mistake in the command line, or a report that cannot be read\n")
                       .arg(parser.helpText().section(QLatin1Char('\n'), 2).trimmed() + QLatin1Char('\n'))
                       .toUtf8()))
                   ? 0
                   : 1;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return Fail(QStringLiteral("report takes one JSON report (%1 given)").arg(files.size()), true);
    ReportFormat shownFormat = ReportFormat::Table;
    std::optional<ReportFormat> askedOutFormat;
    // One loop reads both options, and emplace() makes askedOutFormat hold a value only when
    // --out-format is given. With --format=csv alone, shownFormat becomes Csv and askedOutFormat
    // stays empty, which the checks of --out below rely on.
    for (const QCommandLineOption* option : {&format, &outFormat}) {
        if (!parser.isSet(*option))
            continue;
        const auto parsed = ParseReportFormat(parser.value(*option).toStdString());
        if (!parsed)
            return Fail(QStringLiteral("--%1=%2: the formats are table, json, csv and html")
                            .arg(option->names().last(), parser.value(*option)),
                        true);
        (option == &format ? shownFormat : askedOutFormat.emplace()) = *parsed;
    }
    // ReadOutFormat receives this by reference; without --out it is never used for a rendering.
    ReportFormat filedFormat = ReportFormat::Json;
    if (parser.isSet(out)) {
        if (const auto refused = RefusedOutput(parser.value(out), files, ResultsDirectory()))
            return Fail(*refused);
        if (const auto contradiction = ReadOutFormat(parser.value(out), askedOutFormat, filedFormat))
            return Fail(*contradiction);
    } else if (askedOutFormat) {
        return Fail(QStringLiteral("--out-format=%1 is the format of the --out file, and no --out is named")
                        .arg(parser.value(outFormat)),
                    true);
    }
    QFile file(files.front());
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read %1: %2").arg(files.front(), file.errorString()));
    const QByteArray json = file.readAll();
    // readAll returns whatever it got before an error, so only this check tells a partly read
    // report from a whole one.
    if (file.error() != QFileDevice::NoError)
        return Fail(QStringLiteral("cannot read %1: %2").arg(files.front(), file.errorString()));
    // Opened once the input is entirely in memory, and before the rendering, so that a file that
    // cannot be opened costs no rendering.
    Outputs outputs;
    if (const auto refused = parser.isSet(out) ? outputs.OpenFile(parser.value(out)) : std::nullopt)
        return Fail(*refused);
    // A named local, so that it outlives both renderings below.
    const OffscreenApplication application(argv);
    QString error;
    const auto shown = RenderReport(json, shownFormat, &error);
    // Rendered only if the first rendering succeeded, so error still holds the reason of the one
    // that failed.
    const auto filed = shown && outputs.HasFile() ? RenderReport(json, filedFormat, &error) : std::optional<QByteArray>();
    if (!shown || (outputs.HasFile() && !filed)) {
        // Nothing has been written yet at this point, to the file or to standard output.
        outputs.Discard();
        return Fail(QStringLiteral("%1: %2").arg(files.front(), error));
    }
    bool written = Sent(Outputs::WriteStandardOutput(*shown));
    // WriteFile stands before the &&, so the file is written even when standard output failed. The
    // other way round, the short circuit would skip it.
    if (outputs.HasFile())
        written = Sent(outputs.WriteFile(*filed)) && written;
    return written ? 0 : 1;
}

} // namespace

int RunReportProgram(int argc, char** argv)
{
    EndReaderAtSignals();
    // bad_alloc is caught first because it is a std::exception too and would otherwise get the
    // general message. Either way the exit code is 2.
    try {
        return Report(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("cannot render the report: out of memory"));
    } catch (const std::exception& failure) {
        return Fail(QStringLiteral("cannot render the report: %1").arg(QString::fromLocal8Bit(failure.what())));
    }
}
