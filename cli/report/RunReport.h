#pragma once

#include "cli/report/ReportNames.h"

#include <QJsonObject>
#include <QString>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

// One run of zenthoral-bench as its JSON report holds it: the context, and each measurement's samples
// and the aggregates Google Benchmark computed over them. Figures are found by their names in the JSON,
// so a section this reader does not know still reads; a figure the report does not hold is absent,
// never made up.
class RunReport {
public:
    // The report format this program writes and reads; a report of a later one is refused.
    static constexpr int Format = 1;

    // A figure over the repeats: the median and quartiles where the report holds them, else its one sample.
    struct Figure {
        double median = NAN;
        double q1 = NAN;
        double q3 = NAN;
        int samples = 0;
        bool HasSpread() const { return !std::isnan(q1) && !std::isnan(q3); }
    };
    struct Measurement {
        QString name; // as registered: "Press", "Scaling/Presses:4"
        std::vector<std::map<QString, double>> samples; // "time" in ms, and each counter
        std::map<QString, std::map<QString, double>> aggregates; // "median", "q1", "q3" ... -> figures
        std::vector<QString> errors;
        int machineBusy = 0; // samples marked as measured on a busy machine
    };

    // "median [first quartile, third quartile]", the median alone from one sample, "-" for none.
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
    double Median(const QString& measurement, const QString& figure) const; // NaN where absent
    // Every error of every measurement, in the order they came; empty when every sum was right.
    std::vector<QString> Errors() const;
    int Repeats() const;

    // Figures the page and the comparison share.
    int CoresAllowed() const;
    QString Host() const { return Context(QLatin1String(ReportNames::ContextKey::HostName)); }
    QString Date() const { return Context(QLatin1String(ReportNames::ContextKey::Date)); }
    // What makes two builds the same: the program's version, the compiler, its flags and the build type.
    QString Build() const;

    const QJsonObject& Raw() const { return raw_; }

private:
    QJsonObject raw_;
    QJsonObject context_;
    std::vector<Measurement> measurements_;
};
