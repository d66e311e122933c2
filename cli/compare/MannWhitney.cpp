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
        std::size_t end = start;
        while (end < values.size() && values[end] == values[start])
            ++end;
        const double t = double(end - start);
        term += t * t * t - t;
        start = end;
    }
    return term;
}

// P(U <= k) under the null hypothesis, from the count of arrangements with each U: f(m, n, k) =
// f(m - 1, n, k - n) + f(m, n - 1, k).
double ExactCdf(int m, int n, int k)
{
    // counts[j][u]: arrangements of i values of the first sample and j of the second with U = u, built
    // up over i.
    const int most = m * n;
    std::vector<std::vector<double>> previous(std::size_t(n) + 1, std::vector<double>(std::size_t(most) + 1, 0));
    for (int j = 0; j <= n; ++j)
        previous[std::size_t(j)][0] = 1; // i = 0: U is 0
    for (int i = 1; i <= m; ++i) {
        std::vector<std::vector<double>> current(std::size_t(n) + 1, std::vector<double>(std::size_t(most) + 1, 0));
        current[0][0] = 1; // j = 0: U is 0
        for (int j = 1; j <= n; ++j)
            for (int u = 0; u <= i * j; ++u)
                current[std::size_t(j)][std::size_t(u)]
                    = (u >= j ? previous[std::size_t(j)][std::size_t(u - j)] : 0) + current[std::size_t(j - 1)][std::size_t(u)];
        previous = std::move(current);
    }
    double below = 0;
    double all = 0;
    for (int u = 0; u <= most; ++u) {
        all += previous[std::size_t(n)][std::size_t(u)];
        if (u <= k)
            below += previous[std::size_t(n)][std::size_t(u)];
    }
    return below / all;
}

} // namespace

double MannWhitneyPValue(const std::vector<double>& first, const std::vector<double>& second)
{
    if (first.empty() || second.empty())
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
