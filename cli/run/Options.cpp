/*
 * Turns the argument vector into a filled Options, or into an exit code when there is nothing to
 * run. ParseCommandLine declares the options, has Qt split the arguments, answers help and
 * version, then checks the given options in a fixed order and stores each in the caller's struct.
 * The first mistake goes through Fail and ends the reading, so the struct may then be half filled
 * and counts only when no exit code comes back. Values not given on the command line keep the
 * defaults that the struct came with.
 */
#include "Options.h"

#include "cli/compare/SavedResults.h"
#include "cli/writers/Outputs.h"
#include "measure/Machine.h"
#include "measure/CpuList.h"

#include <QCommandLineParser>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// This bounds the check and is also printed in the error, so changing it here keeps the two in
// step.
constexpr int MostRepeats = 100000;
// Long enough for one sum on a slow core; an hour at most, as a typing mistake's guard.
constexpr double MinThroughputSeconds = 0.1;
constexpr double MaxThroughputSeconds = 3600;

// Returns the exit code so that a caller can end with "return Fail(...)", the int becoming the
// optional's value. The reason is an argument of the format, never the format itself, so a percent
// sign typed by the user prints as it is.
int Fail(const QString& reason)
{
    std::fprintf(stderr, "zenthoral-bench: %s\nTry 'zenthoral-bench --help' for more information.\n", qPrintable(reason));
    return 2;
}

// The help or the version on standard output: 0 once it is written, 1 with the reason when it is not.
int Say(const QString& text)
{
    // The result is the reason of a failure, so an empty optional means the text was written.
    const auto failed = Outputs::WriteStandardOutput(text.toUtf8());
    if (!failed)
        return 0;
    std::fprintf(stderr, "zenthoral-bench: %s\n", qPrintable(*failed));
    return 1;
}

// The section names as a list: "press, scaling ... and throughput", or those run by default or not.
QString SectionList(const QString& last, std::optional<bool> byDefault = std::nullopt)
{
    // The parameter last joins the final name to those before it; byDefault, when given, keeps
    // only sections whose flag equals it.
    QStringList names;
    for (const SectionName& known : Sections)
        if (!byDefault || known.byDefault == *byDefault)
            names << QLatin1String(known.name);
    // This must come before the join, because takeLast also removes the name from the list. With "
    // and " and false, the names are burst and throughput: the tail is " and throughput", the join
    // gives "burst", and the result is "burst and throughput". A single name stays in the list and
    // gets no tail.
    const QString tail = names.size() > 1 ? last + names.takeLast() : QString();
    return names.join(QStringLiteral(", ")) + tail;
}

} // namespace

std::optional<QString> ReadOutFormat(const QString& out, const std::optional<ReportFormat>& asked, ReportFormat& into)
{
    const auto named = ReportFormatOfFile(QFile::encodeName(out).toStdString());
    // Words a format for the error: the table by a phrase, the others by their name in capitals.
    // Only the pointer reaches fromLatin1, so the names must end in a zero byte.
    const auto said = [](ReportFormat format) {
        return format == ReportFormat::Table ? QStringLiteral("the text table")
                                             : QString::fromLatin1(ReportFormatName(format).data()).toUpper();
    };
    // Only two known and different formats contradict each other: --out=a.csv with
    // --out-format=html is refused, while a.csv alone or with csv passes. On refusal, into is left
    // untouched.
    if (asked && named && *asked != *named)
        return QStringLiteral("--out=%1 is named for %2, and --out-format=%3 asks for %4; give one of the two, or "
                              "make them agree")
            .arg(out, said(*named), QString::fromLatin1(ReportFormatName(*asked).data()), said(*asked));
    into = asked ? *asked : named ? *named : ReportFormat::Json;
    return std::nullopt;
}

namespace {

// One bad item refuses the whole list. An empty item is bad too, so "1,,2" and an empty value are
// refused and a returned list holds at least one count. That matters because an empty
// Options::presses means the default counts.
std::optional<std::vector<int>> ParseCounts(const QString& list)
{
    std::vector<int> counts;
    for (const QString& item : list.split(QLatin1Char(','))) {
        bool ok = false;
        // A number too large for an int also clears ok, so overflow is refused along with text
        // that is no number.
        const int count = item.trimmed().toInt(&ok);
        if (!ok || count < 1 || count > 4096)
            return std::nullopt;
        counts.push_back(count);
    }
    return counts;
}

// The cores of the list that this process may not run on, and the ones it may.
std::optional<QString> RefusedCores(const cpu_set_t& asked)
{
    // The allowed set is that of the process at this moment, so the check has to run before the
    // process is pinned to anything narrower.
    const cpu_set_t allowed = AllowedCoreSet();
    cpu_set_t refused;
    CPU_ZERO(&refused);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &asked) && !CPU_ISSET(cpu, &allowed))
            CPU_SET(cpu, &refused);
    // An empty difference means every asked core is allowed. Asking for 0 to 3 where 0 and 1 are
    // allowed leaves 2 and 3, and the message then takes the plural.
    if (CPU_COUNT(&refused) == 0)
        return std::nullopt;
    return QStringLiteral("%1 %2 %3 not allowed; allowed: %4")
        .arg(CPU_COUNT(&refused) == 1 ? QStringLiteral("core") : QStringLiteral("cores"),
             QString::fromStdString(CpuList::Format(refused)),
             CPU_COUNT(&refused) == 1 ? QStringLiteral("is") : QStringLiteral("are"))
        .arg(QString::fromStdString(CpuList::Format(allowed)));
}

} // namespace

// Parsing runs in stages: syntax, help and version, single values, then the rules between --out
// and --out-format. Later stages rely on earlier ones, so a new option belongs after the help and
// version answers and before the final return.
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Runs the Zenthoral benchmark without a window: the real workers, threads and main window, offscreen.\n"
                       "Reports ProcTime and each worker's time per press, how the run scales with more presses, and how\n"
                       "late the UI thread's event loop answers under load, as medians and quartiles over the repeats."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version."));
    // The default shown is read from options as the caller passed it, so the help text has to be
    // built before any value is stored there.
    const QCommandLineOption repeats({QStringLiteral("r"), QStringLiteral("repeats")},
                                     QStringLiteral("Repeat each measurement <n> times (default %1).").arg(options.repeats),
                                     QStringLiteral("n"));
    // The first list names every section and the second those not run by default, both taken from
    // Sections, so a section added there shows up here by itself.
    const QCommandLineOption sections({QStringLiteral("s"), QStringLiteral("sections")},
                                      QStringLiteral("Run only these sections, comma-separated: %1, or all "
                                                     "(default: all but %2).")
                                          .arg(SectionList(QStringLiteral(", ")), SectionList(QStringLiteral(" and "), false)),
                                      QStringLiteral("list"));
    const QCommandLineOption presses({QStringLiteral("p"), QStringLiteral("presses")},
                                     QStringLiteral("The numbers of presses the scaling section makes at once, "
                                                    "comma-separated, each once; measured from the fewest up (default: "
                                                    "1, 2, 4 ... up to the cores, then twice the cores)."),
                                     QStringLiteral("list"));
    const QCommandLineOption throughputSeconds(
        QStringLiteral("throughput-seconds"),
        QStringLiteral("How long each throughput measurement computes, in seconds (default %1).")
            .arg(options.throughputSeconds),
        QStringLiteral("s"));
    const QCommandLineOption cpus({QStringLiteral("c"), QStringLiteral("cpus")},
                                  QStringLiteral("Run on these cores only, as taskset -c takes them, e.g. 0,1 or 0-3."),
                                  QStringLiteral("list"));
    const QCommandLineOption format({QStringLiteral("f"), QStringLiteral("format")},
                                    QStringLiteral("Report on standard output as table (default), json, csv or html."),
                                    QStringLiteral("format"));
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("out")},
                                 QStringLiteral("Also write the report to <file>."), QStringLiteral("file"));
    const QCommandLineOption outFormat(QStringLiteral("out-format"),
                                       QStringLiteral("The format of the --out file: json, csv, html or table (default: "
                                                      "as its extension names it, .json .csv .html .txt, else json)."),
                                       QStringLiteral("format"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("Show no progress bar on standard error."));
    const QCommandLineOption save(QStringLiteral("save"),
                                  QStringLiteral("Also keep the JSON report under $XDG_DATA_HOME/zenthoral/results, "
                                                 "for 'zenthoral-bench compare --history'."));
    parser.addOptions(
        {help, version, repeats, sections, presses, throughputSeconds, cpus, format, out, outFormat, quiet, save});

    // The program's name at index 0 must stay in the list, since parse() takes the first entry as
    // the name and skips it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse() reports a mistake by returning false, where process() would print and exit by
    // itself; this way the program's own wording and exit code 2 hold.
    if (!parser.parse(arguments))
        return Fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    // Answered before the values are checked, so --help together with --repeats=0 still shows the
    // help. An unknown option or a stray argument has already been refused by then.
    if (parser.isSet(help)) {
        // What the option list cannot say: the other commands, where saved runs go, and the exit codes.
        const QString more
            = QString("\nCommands:\n"
                      "  zenthoral-bench compare [--format=FORMAT] [--out=FILE] [--history] [report.json...]\n"
                      "  zenthoral-bench compare BASE.json NEW.json --fail-on-regression=PERCENT\n"
                      "                              Compare the JSON reports of runs side by side, or fail on a\n"
                      "                              regression (compare --help).\n"
                      "  zenthoral-bench report FILE.json [--format=FORMAT] [--out=FILE]\n"
                      "                              Render a saved JSON report again, as its run did (report --help).\n"
                      "\nSaved runs: --save keeps each report in %1\n"
                      "($XDG_DATA_HOME/zenthoral/results, else ~/.local/share/zenthoral/results), where compare --history\n"
                      "reads them.\n"
                      "\nExit codes: 0 every measurement ran and every sum was right; 1 a wrong sum, another error in a\n"
                      "measurement, or a report that could not be written; 2 a mistake in the command line, or an --out file\n"
                      "that cannot be written; 130 after SIGINT, 143 after SIGTERM.\n")
                  .arg(ResultsDirectory());
        // Without an application object, Qt's help text has <executable_name> in its usage line;
        // the replacement puts the program's name there.
        QString text = parser.helpText() + more;
        return Say(text.replace(QStringLiteral("<executable_name>"), QStringLiteral("zenthoral-bench")));
    }
    if (parser.isSet(version))
        return Say(QStringLiteral("zenthoral-bench " ZENTHORAL_VERSION "\n"));

    if (parser.isSet(repeats)) {
        bool ok = false;
        options.repeats = parser.value(repeats).toInt(&ok);
        if (!ok || options.repeats < 1 || options.repeats > MostRepeats)
            return Fail(QStringLiteral("--repeats takes a whole number from 1 to %1").arg(MostRepeats));
    }
    if (parser.isSet(sections)) {
        // A given list replaces the defaults instead of adding to them. The set absorbs repeats
        // such as "press,press" or "press,all", and an empty item matches no name and is refused,
        // so the set cannot end up empty.
        options.sections.clear();
        for (const QString& section : parser.value(sections).split(QLatin1Char(','))) {
            const QString name = section.trimmed();
            const auto known = std::find_if(Sections.begin(), Sections.end(),
                                            [&](const SectionName& each) { return name == QLatin1String(each.name); });
            if (known != Sections.end())
                options.sections.insert(known->section);
            else if (name == QLatin1String("all"))
                for (const SectionName& each : Sections)
                    options.sections.insert(each.section);
            else
                return Fail(QStringLiteral("unknown section '%1'; the sections are %2, or all")
                                .arg(name, SectionList(QStringLiteral(" and "))));
        }
    }
    if (parser.isSet(presses)) {
        const auto counts = ParseCounts(parser.value(presses));
        if (!counts)
            return Fail(QStringLiteral("--presses takes whole numbers from 1 to 4096, comma-separated"));
        options.presses = *counts;
        // A count named twice would be two benchmarks of one name, whose samples the reports merge.
        std::sort(options.presses.begin(), options.presses.end());
        // adjacent_find sees only neighbours, so it depends on the sort: "4,1,4" becomes 1, 4, 4
        // and the error names 4.
        const auto repeated = std::adjacent_find(options.presses.begin(), options.presses.end());
        if (repeated != options.presses.end())
            return Fail(QStringLiteral("--presses names %1 more than once").arg(*repeated));
    }
    if (parser.isSet(throughputSeconds)) {
        bool ok = false;
        options.throughputSeconds = parser.value(throughputSeconds).toDouble(&ok);
        const double seconds = options.throughputSeconds;
        // Written as a negated range because "nan" converts without error and fails every
        // comparison; testing for below or above the limits would let it through.
        if (!ok || !(seconds >= MinThroughputSeconds && seconds <= MaxThroughputSeconds))
            return Fail(QStringLiteral("--throughput-seconds takes a number of seconds from %1 to %2")
                            .arg(MinThroughputSeconds)
                            .arg(MaxThroughputSeconds));
    }
    if (parser.isSet(cpus)) {
        options.cpus = CpuList::Parse(parser.value(cpus).toStdString());
        if (!options.cpus)
            return Fail(QStringLiteral("--cpus takes a list of cores such as 0,1 or 0-3"));
        if (const auto refused = RefusedCores(*options.cpus))
            return Fail(QStringLiteral("--cpus=%1: %2").arg(parser.value(cpus), *refused));
    }
    // True when the option is absent, leaving into at its default, or when its value was read;
    // false only for a value that names no format.
    const auto readFormat = [&parser](const QCommandLineOption& option, ReportFormat& into) {
        if (!parser.isSet(option))
            return true;
        const auto parsed = ParseReportFormat(parser.value(option).toStdString());
        if (parsed)
            into = *parsed;
        return parsed.has_value();
    };
    // Kept apart from options.outFormat because ReadOutFormat has to tell a format that was asked
    // for from a default. The Json set below only gives readFormat something to write into: it is
    // overwritten or the run is refused.
    std::optional<ReportFormat> askedOutFormat;
    if (parser.isSet(outFormat))
        askedOutFormat = ReportFormat::Json;
    if (!readFormat(format, options.format) || (askedOutFormat && !readFormat(outFormat, *askedOutFormat)))
        return Fail(QStringLiteral("the formats are table, json, csv and html"));
    if (parser.isSet(out)) {
        // Checked ahead of the format, so an empty name is refused here and does not pass for an
        // --out that was not given.
        if (const auto refused = RefusedOutput(parser.value(out), {}, ResultsDirectory()))
            return Fail(*refused);
        if (const auto contradiction = ReadOutFormat(parser.value(out), askedOutFormat, options.outFormat))
            return Fail(*contradiction);
    } else if (parser.isSet(outFormat)) {
        return Fail(QStringLiteral("--out-format=%1 is the format of the --out file, and no --out is named")
                        .arg(parser.value(outFormat)));
    }
    // value() is empty when --out was not given, which is how Options says that there is no second
    // report.
    options.out = parser.value(out).toStdString();
    options.progress = !parser.isSet(quiet);
    options.save = parser.isSet(save);
    return std::nullopt;
}
