#pragma once

#include <QString>

// A load of the lag section, named by its measurement ("Lag/Nice:0/Workers:100"), as a person reads it:
// "100 workers (25 presses) at nice 0"; in a chart's few pixels without the presses that make it, "100
// workers at nice 0". The load of four workers a core is counted on `cores`, where given (above 0). A load
// of a later version's keeps its name.
enum class LagLabelLength { Full, Short };
QString LagLoadLabel(const QString& measurement, int cores, LagLabelLength length = LagLabelLength::Full);
