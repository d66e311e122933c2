/*
 * Turns a measurement's report name into the words shown for its load: a table of known names is
 * searched first, and a name not found there is reworded from its own text.
 */
#include "LagLoadLabel.h"

#include "ReportNames.h"

#include <utility>

QString LagLoadLabel(const QString& measurement, int cores)
{
    // With 8 cores this reads "32 workers (4 × cores)"; a count of zero or less leaves the number
    // out.
    const QString fourPerCore = cores > 0 ? QStringLiteral("%1 workers (4 × cores)").arg(4 * cores)
                                          : QStringLiteral("4 × cores workers");
    const std::pair<const char*, QString> loads[] = {
        {ReportNames::LagIdle, QStringLiteral("idle")},
        {ReportNames::LagOnePress, QStringLiteral("4 workers")},
        {ReportNames::LagHundred, QStringLiteral("100 workers")},
        {ReportNames::LagFourPerCore, fourPerCore},
        {ReportNames::LagNiceZeroOnePress, QStringLiteral("4 workers at nice 0")},
        {ReportNames::LagNiceZeroHundred, QStringLiteral("100 workers at nice 0")},
        {ReportNames::LagNiceZeroFourPerCore, fourPerCore + QStringLiteral(" at nice 0")},
    };
    for (const auto& [known, label] : loads)
        if (measurement == QLatin1String(known))
            return label;
    // For a name outside the table, "Lag/Workers:8" becomes "Workers 8".
    QString label = measurement.mid(4); // after "Lag/"
    return label.replace(QLatin1Char('/'), QLatin1Char(' ')).replace(QLatin1Char(':'), QLatin1Char(' '));
}
