/*
 * Picks the floor figure that belongs to a lag ratio and words the reason when that floor is too
 * small to divide by.
 */
#include "FloorRatio.h"

#include "cli/report/NumberText.h"
#include "cli/report/ReportNames.h"
#include "cli/report/RunReport.h"

#include <cstring>

std::optional<QString> FloorRatioNotShown(const RunReport& report, const QString& measurement, const char* ratio)
{
    namespace Floor = ReportNames::Floor;
    const char* floor = std::strcmp(ratio, Floor::P50VsFloor) == 0   ? Floor::P50
                        : std::strcmp(ratio, Floor::P99VsFloor) == 0 ? Floor::P99
                                                                     : Floor::Max;
    // An absent floor gives no reason, and neither does NaN, which the negated comparison lets
    // through. The limit of 0.01 ms reads as 10 µs in the message.
    const auto figure = report.Get(measurement, QLatin1String(floor));
    if (!figure || !(figure->median < SmallestFloorMs))
        return std::nullopt;
    return QStringLiteral("not meaningful: floor under %1 \u00b5s")
        .arg(QString::fromStdString(NumberText::Figure(SmallestFloorMs * 1000, 0)));
}
