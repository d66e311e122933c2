#pragma once

#include "cli/report/ErrorKind.h"
#include "cli/report/ReportNames.h"

#include <QJsonObject>
#include <QStringList>
#include <QString>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

// One run of zenthoral-bench as its JSON report holds it: the context, and each measurement's samples
// (its repeats). Every figure is computed here from the samples, with one quantile function; the
// aggregates the file holds beside them are only checked against them. A figure whose samples cannot be
// trusted (a disagreeing aggregate, a repeat count that is not theirs, a sample that is not a number or
// not above 0 where it must be) is absent with the reason, never shown and never ranked. Figures are
// found by their names in the JSON, so a section this reader does not know still reads.
class RunReport {
public:
    // The report format this program writes and reads; a report of a later one is refused.
    static constexpr int Format = 1;

    // A figure over the repeats: the median and quartiles of its samples; of one sample, that sample alone.
    struct Figure {
        double median = NAN;
        double q1 = NAN;
        double q3 = NAN;
        int samples = 0;
        bool HasSpread() const { return !std::isnan(q1) && !std::isnan(q3); }
    };
    // A repeat's error as the run named it: its text, and its kind (none in a report of an earlier version).
    struct Error {
        QString message;
        ErrorKind kind = ErrorKind::Unnamed;
        // An error of the measurement alone, which says nothing of the program or of its sums.
        bool OfTheMeasurement() const { return kind == ErrorKind::Measurement; }
    };
    struct Measurement {
        QString name; // as registered: "Press", "Scaling/Presses:4"
        std::vector<std::map<QString, double>> samples; // "time" in ms, and each counter; NaN: not a number
        std::map<QString, std::map<QString, double>> aggregates; // as the file holds them: "median", "q1", "q3"
        std::vector<Error> errors;
        std::map<QString, Figure> figures; // computed from the samples
        std::map<QString, QString> rejected; // a figure the samples hold that cannot be trusted, and why
        QStringList busy; // why it was measured beside busy neighbours (BusyNeighbours.h); empty when quiet
        bool Busy() const { return !busy.isEmpty(); }
        // Its first error, where no repeat of it was measured and every error was of the measurement's own;
        // none otherwise.
        const Error* NotMeasured() const;
    };

    // The quantile p of the values, interpolated between the two nearest (as numpy's default): the one
    // function every median and quartile of the reports comes from, the run's aggregates too. NaN for none.
    static double Quantile(std::vector<double> values, double p);

    // "median [first quartile, third quartile]", the median alone from one sample, "-" for none; with
    // at least decimals digits after the decimal mark, more for a small figure (NumberText.h).
    static QString Text(const std::optional<Figure>& figure, int decimals);

    // Reads a report; nullopt with the reason in error when the text is not one this program reads.
    static std::optional<RunReport> Parse(const QByteArray& json, QString* error);
    // Whether a field of a benchmark entry is one of its figures (a counter), not Google Benchmark's own.
    static bool IsCounter(const QString& field);

    QString Context(const QString& key) const; // as text; empty where absent
    double ContextNumber(const QString& key) const; // NaN where absent or not a number
    const QJsonObject& RawContext() const { return context_; }

    const std::vector<Measurement>& Measurements() const { return measurements_; }
    const Measurement* Find(const QString& name) const;
    std::optional<Figure> Get(const QString& measurement, const QString& figure) const;
    // Why the report's figure is absent though its samples hold it; empty where it is present or not held.
    QString Rejected(const QString& measurement, const QString& figure) const;
    // Each repeat's value of a figure that is present; none for one that is absent.
    std::vector<double> Samples(const QString& measurement, const QString& figure) const;
    // Whether the measurement was made beside busy neighbours, by the one rule (BusyNeighbours.h).
    bool Busy(const QString& measurement) const;
    double Median(const QString& measurement, const QString& figure) const; // NaN where absent
    // Every error of every measurement, in the order they came; empty when every sum was right.
    std::vector<QString> Errors() const;
    std::vector<Error> ErrorsWithKinds() const; // the same, each with its kind
    int Repeats() const;

    // Figures the page and the comparison share.
    int CoresAllowed() const;
    QString Host() const { return Context(QLatin1String(ReportNames::ContextKey::HostName)); }
    QString Date() const { return Context(QLatin1String(ReportNames::ContextKey::Date)); }
    // What makes two builds the same: the program's version, the compiler, its flags and the build type.
    QString Build() const;
    // What makes two runs the same machine: the host, the processor and the cores allowed; each
    // difference named ("host a, not b"), none where alike.
    QStringList MachineDifferences(const RunReport& other) const;

    const QJsonObject& Raw() const { return raw_; }

private:
    // The figures of a measurement from its samples, each checked; then whether it was measured beside
    // busy neighbours.
    void Compute(Measurement& measurement, double repeats) const;

    QJsonObject raw_;
    QJsonObject context_;
    std::vector<Measurement> measurements_;
};
