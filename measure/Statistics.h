#pragma once

#include <string>
#include <vector>

// Order statistics of repeated measurements: what every benchmark of the project computes its figures with.
namespace Statistics {

// The value below which a fraction p of the samples lie, interpolated between neighbours; NaN when empty.
double Quantile(std::vector<double> samples, double p);

double Median(const std::vector<double>& samples);
double FirstQuartile(const std::vector<double>& samples);
double ThirdQuartile(const std::vector<double>& samples);
double Max(const std::vector<double>& samples);

// "met" or "MISSED" for a value that must not exceed limit; "not measured" for NaN.
std::string Verdict(double value, double limit);

} // namespace Statistics
