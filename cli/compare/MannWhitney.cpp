#include "MannWhitney.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Ranks of all the values together, ties sharing their mean rank.
std::vector<double> Ranks(const std::vector<double>& values)
{
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&values](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start;
        while (end + 1 < order.size() && values[order[end + 1]] == values[order[start]])
            ++end;
        const double rank = (double(start) + double(end)) / 2 + 1;
        for (std::size_t i = start; i <= end; ++i)
            ranks[order[i]] = rank;
        start = end + 1;
    }
    return ranks;
}

// The tie term, the sum of t^3 - t over each group of t equal values.
double TieTerm(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    double term = 0;
    for (std::size_t start = 0; start < values.size();) {
        // The group's first value is its own, so the loop always moves on, whatever the values.
        std::size_t end = start + 1;
        while (end < values.size() && values[end] == values[start])
            ++end;
        const double t = double(end - start);
        term += t * t * t - t;
        start = end;
    }
    return term;
}

// P(U <= k) under the null hypothesis. The count of arrangements with each U is the coefficient of q^U in
// the Gaussian binomial [m + n choose s], s the smaller sample: the product over i = 1..s of
// (1 - q^(l + i)) / (1 - q^i), l the larger. Built up over the smaller sample in one array of m n + 1
// counts, so that a side of thousands of repeats costs thousands of counts, not millions.
double ExactCdf(int m, int n, int k)
{
    const std::size_t smaller = std::size_t(std::min(m, n));
    const std::size_t larger = std::size_t(std::max(m, n));
    const std::size_t most = smaller * larger;
    std::vector<double> counts(most + 1, 0);
    counts[0] = 1;
    for (std::size_t i = 1; i <= smaller; ++i) {
        // Each step leaves [l + i choose i], whose highest power is i l: the rest of the array is still 0.
        const std::size_t top = i * larger;
        for (std::size_t u = top; u >= larger + i; --u) // times (1 - q^(l + i))
            counts[u] -= counts[u - larger - i];
        for (std::size_t u = i; u <= top; ++u) // over (1 - q^i)
            counts[u] += counts[u - i];
    }
    double below = 0;
    double all = 0;
    for (std::size_t u = 0; u <= most; ++u) {
        all += counts[u];
        if (u <= std::size_t(std::max(k, 0)))
            below += counts[u];
    }
    return below / all;
}

} // namespace

double MannWhitneyPValue(const std::vector<double>& first, const std::vector<double>& second)
{
    // Ranks of values that are not numbers mean nothing, and their sort would not be one.
    const auto finite = [](const std::vector<double>& values) {
        return std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); });
    };
    if (first.empty() || second.empty() || !finite(first) || !finite(second))
        return NAN;
    const double n1 = double(first.size());
    const double n2 = double(second.size());
    std::vector<double> all = first;
    all.insert(all.end(), second.begin(), second.end());
    const std::vector<double> ranks = Ranks(all);
    const double firstRanks = std::accumulate(ranks.begin(), ranks.begin() + std::ptrdiff_t(first.size()), 0.0);
    const double u1 = firstRanks - n1 * (n1 + 1) / 2;
    const double u = std::max(u1, n1 * n2 - u1);
    const double tieTerm = TieTerm(all);
    double p = NAN;
    if ((first.size() <= 8 || second.size() <= 8) && tieTerm == 0) {
        p = 2 * ExactCdf(int(first.size()), int(second.size()), int(std::lround(n1 * n2 - u)));
    } else {
        const double n = n1 + n2;
        const double spread = std::sqrt(n1 * n2 / 12 * ((n + 1) - tieTerm / (n * (n - 1))));
        const double z = (u - n1 * n2 / 2 - 0.5) / spread; // -inf where every value ties: p is then 1
        p = std::erfc(z / std::sqrt(2.0)); // twice the normal distribution's tail above z
    }
    return std::clamp(p, 0.0, 1.0);
}

double SmallestPValue(int firstRepeats, int secondRepeats)
{
    std::vector<double> first;
    std::vector<double> second;
    for (int i = 0; i < firstRepeats; ++i)
        first.push_back(i);
    for (int i = 0; i < secondRepeats; ++i)
        second.push_back(firstRepeats + i);
    return MannWhitneyPValue(first, second);
}

int FewestRepeatsFor(double alpha)
{
    int repeats = UTestFewestRepeats;
    while (SmallestPValue(repeats, repeats) >= alpha)
        ++repeats;
    return repeats;
}
