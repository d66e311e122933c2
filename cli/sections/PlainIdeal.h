#pragma once

#include <string>

// How far above its ideal a measurement may come out by the clocks' and the cores' own noise alone.
inline constexpr double AboveIdealMargin = 1.03;

// The plain-thread ideal a figure of the program is held against, measured in the same conditions as
// the figure: just before and just after it (A B A), and the better of the two kept, so that a neighbour
// that slowed one of them does not lower the ideal. A program that still comes out clearly above its
// ideal was measured beside busy neighbours: the figure is named so, never shown as a result.
struct PlainIdeal {
    // The figure over this ideal with its margin; above 1, named as measured beside busy neighbours.
    double AboveIdeal(double figure) const { return figure / (AboveIdealMargin * speedup); }

    double speedup = 0;  // threads computing the sum once each against one thread alone
    std::string failure; // why the plain loop did not run; empty when it did

    // One plain thread alone, then threads at once.
    static PlainIdeal Measure(int threads);
    // The better of two measurements, or the failure of either.
    static PlainIdeal Better(const PlainIdeal& before, const PlainIdeal& after);
};
