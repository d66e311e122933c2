#pragma once

#include <QString>

#include <vector>

// Where the figures of most runs lie: their median, and a band around it of three scaled median absolute
// deviations (three standard deviations of normal noise), never narrower than BandSmallestPercent of the
// median so that runs of a quiet machine a percent apart are not named as outliers. A run beyond the band
// is named with how far it is from the median.
inline constexpr double BandSmallestPercent = 5;

struct RunSpread {
    double median = NAN;
    double low = NAN;
    double high = NAN;
    bool Beyond(double value) const { return value < low || value > high; }
    // Of the median, in percent: -17 is 17 % below it.
    double AgainstMedian(double value) const { return (value / median - 1) * 100; }
};

// Over the finite figures; NaN throughout where none is.
RunSpread SpreadOf(const std::vector<double>& figures);

// "run 17 -17.0 % against the median", with a true minus sign.
QString AgainstMedianText(const QString& run, double percent);
