#pragma once

#include <vector>

// The Mann-Whitney U test over two runs' repeats, two-sided, as Google Benchmark's compare.py reports it
// (scipy.stats.mannwhitneyu with its defaults): the exact distribution of U where one sample has 8 values
// or fewer and no two values tie, else the normal approximation with the tie and continuity corrections.
// NaN where either sample is empty or holds a value that is not finite.
double MannWhitneyPValue(const std::vector<double>& first, const std::vector<double>& second);

// compare.py's rules: no test below 2 repeats a side, and "results unreliable" below 9.
inline constexpr int UTestFewestRepeats = 2;
inline constexpr int UTestRecommendedRepeats = 9;

// The smallest p-value the test can give with so many repeats a side: that of two samples apart.
double SmallestPValue(int firstRepeats, int secondRepeats);

// The fewest repeats, as many a side, with which the test can reach p below alpha at all.
int FewestRepeatsFor(double alpha);
