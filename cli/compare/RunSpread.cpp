/*
 * Finds the median of a set of figures and the band around it outside which a run counts as an
 * outlier, and words a run's distance from that median.
 */
#include "RunSpread.h"

#include "cli/report/RunReport.h"

#include <algorithm>
#include <cmath>

RunSpread SpreadOf(const std::vector<double>& figures)
{
    std::vector<double> values;
    std::copy_if(figures.begin(), figures.end(), std::back_inserter(values), [](double value) { return std::isfinite(value); });
    RunSpread spread;
    // The fields stay NaN, so Beyond is false for any value.
    if (values.empty())
        return spread;
    spread.median = RunReport::Quantile(values, 0.5);
    std::vector<double> deviations;
    for (double value : values)
        deviations.push_back(std::abs(value - spread.median));
    const double deviation = 1.4826 * RunReport::Quantile(deviations, 0.5); // a standard deviation of normal noise
    // For 99, 100, 100, 101 and 120 the median is 100 and the median deviation 1: 3 * 1.4826 is
    // about 4.4, the floor 5 wins, and only 120 lies outside 95 to 105.
    const double half = std::max(3 * deviation, std::abs(spread.median) * BandSmallestPercent / 100);
    spread.low = spread.median - half;
    spread.high = spread.median + half;
    return spread;
}

QString AgainstMedianText(const QString& run, double percent)
{
    return QStringLiteral("%1 %2 % against the median")
        .arg(run, QString::asprintf("%+.1f", percent).replace(QLatin1Char('-'), QChar(0x2212)));
}
