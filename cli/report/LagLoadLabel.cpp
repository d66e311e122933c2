#include "LagLoadLabel.h"

#include "cli/report/ReportNames.h"

#include <utility>

QString LagLoadLabel(const QString& measurement, int cores, LagLabelLength length)
{
    // The length changes only the labels that count presses; with 8 cores the four-per-core load
    // reads "32 workers (4 x cores)" in both.
    const bool full = length == LagLabelLength::Full;
    // In ASCII ("x", not a multiplication sign), so that a terminal or a log that is not UTF-8 shows the label
    // whole; the text table would line up either, as it counts the columns a terminal gives a cell.
    const QString fourPerCore = cores > 0 ? QStringLiteral("%1 workers (4 x cores)").arg(4 * cores)
                                          : QStringLiteral("4 x cores workers");
    const QString onePress = full ? QStringLiteral("4 workers (1 press)") : QStringLiteral("4 workers");
    const QString hundred = full ? QStringLiteral("100 workers (25 presses)") : QStringLiteral("100 workers");
    const QString niceZero = QStringLiteral(" at nice 0");
    const std::pair<const char*, QString> loads[] = {
        {ReportNames::LagIdle, QStringLiteral("idle")},
        {ReportNames::LagOnePress, onePress},
        {ReportNames::LagHundred, hundred},
        {ReportNames::LagFourPerCore, fourPerCore},
        {ReportNames::LagNiceZeroOnePress, onePress + niceZero},
        {ReportNames::LagNiceZeroHundred, hundred + niceZero},
        {ReportNames::LagNiceZeroFourPerCore, fourPerCore + niceZero},
    };
    for (const auto& [known, label] : loads)
        if (measurement == QLatin1String(known))
            return label;
    // Cuts by length without looking, so the name must begin with LagPrefix. What remains, such as
    // "Nice:5/Workers:8", becomes "Nice 5 Workers 8".
    QString label = measurement.mid(qsizetype(std::char_traits<char>::length(ReportNames::LagPrefix)));
    return label.replace(QLatin1Char('/'), QLatin1Char(' ')).replace(QLatin1Char(':'), QLatin1Char(' '));
}
