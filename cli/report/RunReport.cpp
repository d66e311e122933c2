/*
 * Turns the JSON of a benchmark run into medians and quartiles per measurement, and answers
 * questions about them. Parse checks the text, the version, the format and the context, in that
 * order, then sorts the entries by measurement into samples, errors and aggregates. Compute runs
 * once all entries are in, since it counts a measurement's repeats, and files each figure either
 * as usable or as rejected with a reason. Median, Samples and Get read the usable ones, so a
 * rejected figure looks absent to them, and Rejected tells why.
 */
#include "RunReport.h"

#include "cli/report/BusyNeighbours.h"
#include "cli/report/NumberText.h"
#include "cli/report/ReportNames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace {

// Google Benchmark adds to each name how it timed it; the measurement's own name is what comes before.
QString MeasurementName(QString runName)
{
    // Anchored at the end and repeatable, so several additions go at once:
    // "x/8/min_time:0.5/real_time" becomes "x/8". The "/8" stays, as a bare argument is none of
    // the listed words.
    static const QRegularExpression added(
        QStringLiteral("(/(process_time|manual_time|real_time|(min_time|min_warmup_time|iterations|repeats|"
                       "threads):[^/]*))+$"));
    return runName.remove(added);
}

// A time in the report's unit, in milliseconds.
std::optional<double> Milliseconds(double time, const QString& unit)
{
    // An empty result means an unknown unit and nothing else: a NaN time in a known unit comes
    // back as NaN, which Parse relies on to tell the two apart.
    if (unit == QLatin1String("ns"))
        return time / 1e6;
    if (unit == QLatin1String("us"))
        return time / 1e3;
    if (unit == QLatin1String("ms"))
        return time;
    if (unit == QLatin1String("s"))
        return time * 1e3;
    return std::nullopt;
}

// The fields of a benchmark entry that are not figures.
bool IsFigure(const QString& key)
{
    // Whatever is not listed here counts as a figure, so a numeric field that is none must be
    // added. real_time is listed because Parse stores it itself, converted to milliseconds, under
    // ReportNames::Time.
    static const QStringList notFigures{QStringLiteral("name"),
                                        QStringLiteral("family_index"),
                                        QStringLiteral("per_family_instance_index"),
                                        QStringLiteral("run_name"),
                                        QStringLiteral("run_type"),
                                        QStringLiteral("repetitions"),
                                        QStringLiteral("repetition_index"),
                                        QStringLiteral("threads"),
                                        QStringLiteral("iterations"),
                                        QStringLiteral("real_time"),
                                        QStringLiteral("cpu_time"),
                                        QStringLiteral("time_unit"),
                                        QStringLiteral("aggregate_name"),
                                        QStringLiteral("aggregate_unit"),
                                        QStringLiteral("error_occurred"),
                                        QStringLiteral("error_message"),
                                        QStringLiteral("label"),
                                        QLatin1String(ErrorKindField::Name)};
    return !notFigures.contains(key);
}

// The largest counts a report may hold: far above any real run, low enough for an int.
constexpr double MostRepeats = 1e6;
// 65536 cores.
constexpr double MostCores = 1 << 16;

// Ten significant digits, so that a limit such as MostRepeats reads 1000000 in a message; the
// default six would give 1e+06.
QString Shown(double value)
{
    return QString::number(value, 'g', 10);
}

// A count in the context, as the run wrote it: a whole number from 1 to most. What is wrong, if anything.
std::optional<QString> CheckCount(const QJsonObject& context, const char* key, double most, bool required)
{
    // A result with no value means the count is fine, or absent where it may be.
    const QJsonValue value = context.value(QLatin1String(key));
    // Null counts as absent too, because Parse turns a NaN or Infinity in a field into null.
    if (value.isUndefined() || value.isNull())
        return required ? std::optional(QStringLiteral("context.%1 is missing").arg(QLatin1String(key))) : std::nullopt;
    // The count may be a JSON number or a string that holds one, "8" as well as 8; a boolean or a
    // list is neither and is refused.
    bool ok = value.isDouble();
    double number = value.toDouble();
    if (value.isString())
        number = value.toString().toDouble(&ok);
    if (!ok)
        return QStringLiteral("context.%1 is not a number").arg(QLatin1String(key));
    // A string such as "inf" or "nan" converts without an error, so finiteness needs its own test.
    // The upper limit is what lets Repeats and CoresAllowed cast to int without overflow.
    if (!std::isfinite(number) || number < 1 || number > most || number != std::floor(number))
        return QStringLiteral("context.%1 is %2, not a whole number from 1 to %3")
            .arg(QLatin1String(key), Shown(number), Shown(most));
    return std::nullopt;
}

// A count the context holds, checked by CheckCount; NaN where absent.
double ContextCount(const QJsonObject& context, const char* key)
{
    const QJsonValue value = context.value(QLatin1String(key));
    bool ok = value.isDouble();
    // An absent, null or boolean value has an empty string form, which does not convert, so it
    // ends as NaN below.
    const double number = ok ? value.toDouble() : value.toString().toDouble(&ok);
    return ok ? number : NAN;
}

// Every figure of these reports is a time, a count, a load or a ratio of them: finite, and never below 0.
std::optional<QString> CheckFigure(const QString& where, const QString& field, double value)
{
    // Tested first because NaN compares false with everything and would slip past the test for
    // below 0.
    if (!std::isfinite(value))
        return QStringLiteral("%1: %2 is not a finite number").arg(where, field);
    if (value < 0)
        return QStringLiteral("%1: %2 is %3, below 0").arg(where, field, Shown(value));
    return std::nullopt;
}

// Gives the first problem found, or no value when the context holds up. Compute and the accessors
// use the counts without checking them again, so this has to pass before any figure is computed.
std::optional<QString> CheckContext(const QJsonObject& context)
{
    namespace Key = ReportNames::ContextKey;
    // The allowed cores are the one count a report must have; the other two are checked where
    // present.
    for (const auto& [key, most, required] :
         {std::tuple{Key::CoresAllowed, MostCores, true}, std::tuple{Key::CoresOnline, MostCores, false},
          std::tuple{Key::Repeats, MostRepeats, false}})
        if (auto wrong = CheckCount(context, key, most, required))
            return wrong;
    // Read again as numbers for the comparison between the two: 16 allowed with 8 online is
    // refused, 8 with 8 passes.
    const double allowed = ContextCount(context, Key::CoresAllowed);
    const double online = ContextCount(context, Key::CoresOnline);
    if (allowed > online) // NaN where absent: no comparison holds
        return QStringLiteral("context.%1 is %2, more than context.%3, %4")
            .arg(QLatin1String(Key::CoresAllowed), Shown(allowed), QLatin1String(Key::CoresOnline), Shown(online));
    const QJsonValue load = context.value(QLatin1String(ReportNames::ContextKey::LoadAverage));
    // The load average may be left out, but a null one is not undefined and is refused below as
    // not a list.
    if (load.isUndefined())
        return std::nullopt;
    if (!load.isArray())
        return QStringLiteral("context.load_avg is not a list of numbers");
    const QJsonArray loads = load.toArray();
    for (qsizetype index = 0; index < loads.size(); ++index) {
        if (!loads[index].isDouble())
            return QStringLiteral("context.load_avg[%1] is not a number").arg(index);
        if (auto wrong = CheckFigure(
                QStringLiteral("context"),
                QStringLiteral("%1[%2]").arg(QLatin1String(ReportNames::ContextKey::LoadAverage)).arg(index),
                loads[index].toDouble()))
            return wrong;
    }
    return std::nullopt;
}

// The name of the last field that begins before offset: where a parse stopped, the field it was in.
QString FieldBefore(const QString& text, int offset)
{
    // A quoted name of 1 to 100 characters, without quotes or backslashes, followed by a colon;
    // the colon keeps most string values from being taken for names.
    static const QRegularExpression key(QStringLiteral("\"([^\"\\\\]{1,100})\"\\s*:"));
    QString field;
    // The last few kilobytes are enough, and keep a large file's error as quick as a small one's.
    const int from = std::max(0, offset - 4096);
    // Matches run from left to right, so the last one kept is the nearest before the offset: in
    // {"a": 1, "b": 1e999 it is b. With no match the name stays empty, and the caller words its
    // message without it.
    for (auto match = key.globalMatch(text.mid(from, offset - from)); match.hasNext();)
        field = match.next().captured(1);
    return field;
}

// Figures that are a time, a rate or a count of something done: a repeat of 0 or below measured nothing.
bool MustBePositive(const QString& figure)
{
    namespace Name = ReportNames;
    // Figures not named here, such as ReportNames::LagMax, may be 0 and still be a real result;
    // Compute refuses them only below 0.
    static const QStringList positive{QLatin1String(Name::Time),
                                      QLatin1String(Name::Workers),
                                      QLatin1String(Name::Speedup),
                                      QLatin1String(Name::PlainSpeedup),
                                      QLatin1String(Name::VsPlain),
                                      QLatin1String(Name::SumsPerSecond),
                                      QLatin1String(Name::Threads),
                                      QLatin1String(Name::VsOneThread),
                                      QLatin1String(Name::LoneWorkerTime),
                                      QLatin1String(Name::LagP99),
                                      QLatin1String(Name::FirstCompletion),
                                      QLatin1String(Name::LastCompletion),
                                      QLatin1String(Name::OneThreadSumsPerSecond)};
    return positive.contains(figure);
}

// Aggregates written with every digit agree with their samples' to the last few bits.
bool Agrees(double written, double computed)
{
    // The tolerance grows with the size of the numbers, about 1e-6 at 1000. The fixed 1e-12 is for
    // values at or near 0, where a relative tolerance shrinks to nothing and 0 would differ from
    // 1e-17.
    return std::abs(written - computed) <= 1e-9 * std::max(std::abs(written), std::abs(computed)) + 1e-12;
}

} // namespace

bool RunReport::IsCounter(const QString& field)
{
    // The same test Parse applies, so a caller's idea of a counter matches what the report stores.
    return IsFigure(field);
}

// Interpolates linearly between the two nearest sorted values, for p from 0 to 1. For 1, 2, 3, 10
// and p = 0.25 the position is 0.75, so the result is 1 + (2 - 1) * 0.75 = 1.75; for p = 0.5 it is
// 2.5. The values are taken by copy because they are sorted here.
double RunReport::Quantile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const double position = p * double(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    // Kept inside the list: with a single value, or p = 1, the next index would be past the end.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - double(below));
}

// Fills in a measurement's figures, rejections and busy reasons from its samples. A NaN for
// repeats means the context names no count, and the count is then not checked.
void RunReport::Compute(Measurement& measurement, double repeats) const
{
    // A failed repeat still counts as held: two samples and one error satisfy a context.repeats of
    // 3.
    const std::size_t held = measurement.samples.size() + measurement.errors.size();
    const QString repeatsWrong
        = std::isnan(repeats) || double(held) == repeats
              ? QString()
              : QStringLiteral("context.repeats is %1, but the report holds %2 repeats of it").arg(repeats).arg(held);
    // Regrouped from one map per repeat to one list per figure. A repeat without a figure adds
    // nothing to its list, so a figure may have fewer samples than its measurement has.
    std::map<QString, std::vector<double>> values;
    for (const auto& sample : measurement.samples)
        for (const auto& [name, value] : sample)
            values[name].push_back(value);
    for (const auto& [name, figureValues] : values) {
        // The first reason found is kept, and the later checks are skipped once there is one. A
        // wrong number of repeats is the starting reason, so it rejects all of the measurement's
        // figures.
        QString why = repeatsWrong;
        for (const double value : figureValues)
            if (why.isEmpty() && !std::isfinite(value))
                why = QStringLiteral("a repeat's %1 is not a finite number").arg(name);
            else if (why.isEmpty() && (value < 0 || (value == 0 && MustBePositive(name))))
                why = QStringLiteral("a repeat's %1 is %2, where it must be %3")
                          .arg(name)
                          .arg(value)
                          .arg(MustBePositive(name) ? QStringLiteral("above 0") : QStringLiteral("0 or more"));
        Figure figure;
        figure.samples = int(figureValues.size());
        figure.median = Quantile(figureValues, 0.5);
        // A single sample has no spread, so its quartiles are left at their defaults.
        if (figure.samples > 1) {
            figure.q1 = Quantile(figureValues, 0.25);
            figure.q3 = Quantile(figureValues, 0.75);
        }
        // The file's own aggregates serve as a cross-check of the samples and never replace what
        // is computed. Others, such as a mean, are not compared.
        for (const auto& [aggregate, computed] :
             {std::pair{"median", figure.median}, std::pair{"q1", figure.q1}, std::pair{"q3", figure.q3}}) {
            const auto written = measurement.aggregates.find(QLatin1String(aggregate));
            // An aggregate the file lacks, or one without this figure, is no fault.
            if (!why.isEmpty() || written == measurement.aggregates.end() || !written->second.count(name))
                continue;
            if (!Agrees(written->second.at(name), computed))
                why = QStringLiteral("the file's %1 of %2, %3, is not its samples' %4")
                          .arg(QLatin1String(aggregate), name, Shown(written->second.at(name)), Shown(computed));
        }
        // A figure lands in exactly one of the two maps, which is why Get and Rejected never both
        // answer for the same one.
        if (why.isEmpty())
            measurement.figures[name] = figure;
        else
            measurement.rejected[name] = why;
    }
    // Done last, so that BusyReasons is handed a measurement whose figures are already in place.
    measurement.busy = BusyReasons(measurement, CoresAllowed());
}

// All or nothing: the first fault ends the reading with its reason in error, which must not be
// null. On success error is left untouched.
std::optional<RunReport> RunReport::Parse(const QByteArray& json, QString* error)
{
    const auto fail = [error](const QString& reason) {
        *error = reason;
        return std::nullopt;
    };
    // Google Benchmark writes a figure that is not a number as NaN or Infinity, which JSON lacks: such a
    // figure is read as absent, and the rest of the report still reads.
    static const QRegularExpression notANumber(QStringLiteral("(:\\s*)-?(NaN|Infinity)(?=\\s*[,}\\]])"));
    QString text = QString::fromUtf8(json);
    // The colon and the spaces after it are put back by \\1, so "x": -NaN becomes "x": null. The
    // pattern needs that colon, so a bare NaN inside a list is not replaced.
    text.replace(notANumber, QStringLiteral("\\1null"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (json.trimmed().isEmpty())
            return fail(QStringLiteral("empty file, not a report"));
        const QString field = FieldBefore(text, parseError.offset);
        // A number cut short at the file's end is a file cut short, not a number too large.
        const bool atTheEnd = parseError.offset + 1 >= text.size();
        // A bad number in the middle of the text, in a field that can be named, blames that field;
        // other parse errors are told as text that is not JSON or ends early.
        return fail(parseError.error == QJsonParseError::IllegalNumber && !field.isEmpty() && !atTheEnd
                        ? QStringLiteral("the field \"%1\" holds a number JSON cannot (%2 at byte %3)")
                              .arg(field, parseError.errorString())
                              .arg(parseError.offset)
                        : QStringLiteral("not JSON or cut short (%1 at byte %2%3)")
                              .arg(parseError.errorString())
                              .arg(parseError.offset)
                              .arg(field.isEmpty() ? QString() : QStringLiteral(", after the field \"%1\"").arg(field)));
    }
    if (!document.isObject() || !document.object().value(QLatin1String("context")).isObject()
        || !document.object().value(QLatin1String("benchmarks")).isArray())
        return fail(QStringLiteral("not a benchmark report (no context and benchmarks)"));

    RunReport report;
    report.raw_ = document.object();
    report.context_ = report.raw_.value(QLatin1String("context")).toObject();
    // Checked before the format, since the message about an unreadable format quotes this version.
    if (report.Context(QLatin1String(ReportNames::ContextKey::Version)).isEmpty())
        return fail(QStringLiteral("not a zenthoral-bench report (its context names no zenthoral_version)"));
    const QString format = report.Context(QLatin1String(ReportNames::ContextKey::Format));
    // Every report of a released version names its format; one that names none came before the first.
    if (format.isEmpty())
        return fail(QStringLiteral("its context names no report_format, which every released zenthoral-bench writes"));
    // Compared as text after Context has converted it, so a format written as a number or as a
    // string is accepted alike.
    if (format != QString::number(Format))
        return fail(QStringLiteral("report format %1 of zenthoral-bench %2, which this version (%3) cannot read")
                        .arg(format, report.Context(QLatin1String(ReportNames::ContextKey::Version)),
                             QStringLiteral(ZENTHORAL_VERSION)));
    // Must come before Compute, which casts the allowed cores to int through CoresAllowed.
    if (const auto wrong = CheckContext(report.context_))
        return fail(*wrong);

    // Maps a name to its position in measurements_. Positions stay right when the vector grows and
    // moves its elements, which pointers would not.
    std::map<QString, std::size_t> index;
    const QJsonArray entries = report.raw_.value(QLatin1String("benchmarks")).toArray();
    for (qsizetype position = 0; position < entries.size(); ++position) {
        const QJsonObject entry = entries[position].toObject();
        const QString runName = entry.value(QLatin1String("run_name")).toString();
        if (!entries[position].isObject() || runName.isEmpty())
            return fail(QStringLiteral("benchmarks[%1] is not a measurement with a run_name").arg(position));
        const QString name = MeasurementName(runName);
        const QString where = QStringLiteral("benchmarks[%1] (%2)").arg(position).arg(name);
        const QString type = entry.value(QLatin1String("run_type")).toString();
        if (type != QLatin1String("iteration") && type != QLatin1String("aggregate"))
            return fail(where + QStringLiteral(": run_type is neither \"iteration\" nor \"aggregate\""));
        // Repeats and aggregates of one measurement share its entry, which is made when the name
        // is first met, so measurements keep the file's order.
        if (!index.count(name)) {
            index[name] = report.measurements_.size();
            report.measurements_.push_back({name, {}, {}, {}});
        }
        // Valid until the next push_back into measurements_, so it must not outlive this pass of
        // the loop.
        Measurement& measurement = report.measurements_[index[name]];
        const QJsonValue failed = entry.value(QLatin1String("error_occurred"));
        if (!failed.isUndefined() && !failed.isBool())
            return fail(where + QStringLiteral(": error_occurred is neither true nor false"));
        // A failed repeat adds its message and kind but no figures, and leaves before the time is
        // checked, so its time and unit do not matter.
        if (failed.toBool()) {
            measurement.errors.push_back(
                {entry.value(QLatin1String("error_message")).toString(),
                 ErrorKindOf(entry.value(QLatin1String(ErrorKindField::Name)).toString().toStdString())});
            continue;
        }
        std::map<QString, double> figures;
        const QJsonValue realTime = entry.value(QLatin1String("real_time"));
        // A missing or null time becomes NaN here, which still has a value in a known unit; the
        // failure below is for the unit alone.
        const auto time = Milliseconds(realTime.toDouble(NAN), entry.value(QLatin1String("time_unit")).toString());
        if (!time)
            return fail(where
                        + QStringLiteral(": no time in a unit this program knows (time_unit \"%1\")")
                              .arg(entry.value(QLatin1String("time_unit")).toString()));
        if (!realTime.isUndefined() && !realTime.isNull() && !realTime.isDouble())
            return fail(where + QStringLiteral(": real_time is not a number"));
        const QString aggregate = entry.value(QLatin1String("aggregate_name")).toString();
        if (type == QLatin1String("aggregate") && aggregate.isEmpty())
            return fail(where + QStringLiteral(": an aggregate without an aggregate_name"));
        // A sample's field that is not a number (NaN or Infinity, read as null) stays as NaN, so that the
        // figure is named as not to be trusted; in an aggregate it is only left out, as the file's
        // aggregates are checked, never read.
        const bool sample = type == QLatin1String("iteration");
        // A sample whose time is null keeps it as NaN, and Compute then rejects the time by name.
        // With no real_time field at all, the figure is simply absent.
        if (!realTime.isUndefined() && (sample || std::isfinite(*time)))
            figures[QLatin1String(ReportNames::Time)] = *time;
        for (auto field = entry.begin(); field != entry.end(); ++field) {
            if (!IsFigure(field.key()))
                continue;
            // Text and booleans in fields that are not listed as known are passed over without an
            // error.
            if (field.value().isDouble())
                figures[field.key()] = field.value().toDouble();
            else if (sample && field.value().isNull())
                figures[field.key()] = NAN;
        }
        // Samples pile up, one map per repeat, while aggregates are kept by name, a later one
        // replacing an earlier one of the same name.
        if (sample)
            measurement.samples.push_back(std::move(figures));
        else
            measurement.aggregates[aggregate] = std::move(figures);
    }
    const double repeats = ContextCount(report.context_, ReportNames::ContextKey::Repeats);
    for (Measurement& measurement : report.measurements_)
        report.Compute(measurement, repeats);
    return report;
}

// A context field as text: 8 gives "8", true gives "yes". A list, an object, a null or an absent
// field gives an empty string, so callers cannot tell these apart.
QString RunReport::Context(const QString& key) const
{
    const QJsonValue value = context_.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    return {};
}

double RunReport::ContextNumber(const QString& key) const
{
    // Going through the text lets numbers and numeric strings read alike. Text keeps six
    // significant digits, enough for whole counts up to MostRepeats: 123456 comes back exactly,
    // and so does 1000000, by way of 1e+06.
    bool ok = false;
    const double number = Context(key).toDouble(&ok);
    return ok ? number : NAN;
}

// The pointer leads into this report's own list and is good as long as the report lives unchanged;
// it is null for an unknown name.
const RunReport::Measurement* RunReport::Find(const QString& name) const
{
    for (const Measurement& measurement : measurements_)
        if (measurement.name == name)
            return &measurement;
    return nullptr;
}

// Empty for an unknown measurement, an unknown figure and a rejected one alike; Rejected tells the
// last case from the others.
std::optional<RunReport::Figure> RunReport::Get(const QString& measurementName, const QString& figureName) const
{
    const Measurement* measurement = Find(measurementName);
    if (!measurement)
        return std::nullopt;
    const auto figure = measurement->figures.find(figureName);
    if (figure == measurement->figures.end())
        return std::nullopt;
    return figure->second;
}

QString RunReport::Rejected(const QString& measurementName, const QString& figureName) const
{
    const Measurement* measurement = Find(measurementName);
    if (!measurement)
        return {};
    const auto rejected = measurement->rejected.find(figureName);
    // An empty reason does not prove the figure usable, as a figure that does not exist gives the
    // same.
    return rejected == measurement->rejected.end() ? QString() : rejected->second;
}

std::vector<double> RunReport::Samples(const QString& measurementName, const QString& figureName) const
{
    std::vector<double> values;
    // Asking Get first keeps the samples of a rejected figure from being shown, and makes sure
    // that Find below is not null.
    if (!Get(measurementName, figureName))
        return values;
    // Repeats without the figure are skipped, so a position in the result need not be the repeat's
    // number.
    for (const auto& sample : Find(measurementName)->samples)
        if (const auto found = sample.find(figureName); found != sample.end())
            values.push_back(found->second);
    return values;
}

bool RunReport::Busy(const QString& measurementName) const
{
    const Measurement* measurement = Find(measurementName);
    return measurement && measurement->Busy();
}

double RunReport::Median(const QString& measurement, const QString& figure) const
{
    const auto found = Get(measurement, figure);
    // NaN stands for no usable median. ExtremeOf depends on it to leave a measurement out of the
    // comparison and to look for the cause instead.
    return found ? found->median : NAN;
}

std::vector<QString> RunReport::Errors() const
{
    std::vector<QString> errors;
    for (const Error& error : ErrorsWithKinds())
        errors.push_back(error.message);
    return errors;
}

// Grouped by measurement in the report's order, with equal messages kept, so that counting them
// counts failed repeats.
std::vector<RunReport::Error> RunReport::ErrorsWithKinds() const
{
    std::vector<Error> errors;
    for (const Measurement& measurement : measurements_)
        errors.insert(errors.end(), measurement.errors.begin(), measurement.errors.end());
    return errors;
}

const RunReport::Error* RunReport::Measurement::NotMeasured() const
{
    // A measurement the program failed in is the program's failure, whatever a later repeat met.
    const bool ownOnly = std::all_of(errors.begin(), errors.end(), [](const Error& error) { return error.OfTheMeasurement(); });
    // all_of is true for an empty list, so the test for errors is needed before front() may be
    // taken. One good sample is enough to count as measured, whatever the other repeats met.
    return samples.empty() && ownOnly && !errors.empty() ? &errors.front() : nullptr;
}

int RunReport::Repeats() const
{
    const double repeats = ContextNumber(QLatin1String(ReportNames::ContextKey::Repeats));
    // Within int, as CheckContext allows at most MostRepeats.
    if (!std::isnan(repeats))
        return int(repeats);
    // Without a count in the context, the fullest measurement decides: one with 3 samples and one
    // with 1 sample and 1 error give 3.
    std::size_t most = 0;
    for (const Measurement& measurement : measurements_)
        most = std::max(most, measurement.samples.size() + measurement.errors.size());
    return int(most);
}

int RunReport::CoresAllowed() const
{
    const double cores = ContextNumber(QLatin1String(ReportNames::ContextKey::CoresAllowed));
    // 0 stands for an unknown count, so a caller that divides by it must test for that.
    return std::isnan(cores) ? 0 : int(cores);
}

QString RunReport::Build() const
{
    namespace Key = ReportNames::ContextKey;
    QStringList parts;
    // A missing field leaves an empty part between its separators, so the others keep their places
    // and two builds can be compared as whole strings.
    for (const char* key : {Key::Version, Key::Compiler, Key::CompilerFlags, Key::BuildType, Key::QtVersion})
        parts << Context(QLatin1String(key));
    return parts.join(QLatin1Char('|'));
}

QStringList RunReport::MachineDifferences(const RunReport& other) const
{
    namespace Key = ReportNames::ContextKey;
    QStringList differences;
    // Compared as text, so 8 and "8" are the same. A difference reads "cores allowed 8, not 4",
    // with this report's value first.
    for (const auto& [key, what] : {std::pair{Key::HostName, "host"}, std::pair{Key::CpuModel, "processor"},
                                    std::pair{Key::CoresAllowed, "cores allowed"}}) {
        const QString mine = Context(QLatin1String(key));
        const QString theirs = other.Context(QLatin1String(key));
        if (mine != theirs)
            differences << QStringLiteral("%1 %2, not %3").arg(QLatin1String(what), mine, theirs);
    }
    return differences;
}

QString RunReport::Text(const std::optional<Figure>& figure, int decimals)
{
    // Takes what Get returns, so a rejected figure shows the same dash as an absent one.
    if (!figure)
        return QStringLiteral("-");
    return QString::fromStdString(figure->HasSpread() ? NumberText::Spread(figure->median, figure->q1, figure->q3, decimals)
                                                      : NumberText::Figure(figure->median, decimals));
}
