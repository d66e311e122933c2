#pragma once

#include <string>

// The plain-thread ideal a figure of the program is held against, measured in the same conditions as
// the figure: just before and just after it (A B A), and the better of the two kept, so that a neighbour
// that slowed one of them does not lower the ideal. Whether a figure against it tells of busy neighbours
// is the report's reader's to say (cli/report/BusyNeighbours.h).
struct PlainIdeal {
    double speedup = 0; // threads computing the sum once each against one thread alone
    std::string failure; // why the plain loop did not run; empty when it did

    // One plain thread alone, then threads at once.
    static PlainIdeal Measure(int threads);
    // The better of two measurements, or the failure of either.
    static PlainIdeal Better(const PlainIdeal& before, const PlainIdeal& after);
};
