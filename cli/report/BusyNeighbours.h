#pragma once

// The other processes' load on the allowed cores, in cores, above which a measurement is named as made
// beside busy neighbours, in the table and on the report page alike.
//
// Half a core: /proc/stat counts in ticks of 10 ms, which on the shortest measurement (a press of some
// 50 ms on 8 cores) leaves the figure about a quarter of a core either way; and a neighbour that takes
// half a core already delays a run that needs every core.
inline constexpr double BusyLoad = 0.5;

// What follows a busy measurement's load where the table and the page name it.
inline constexpr const char* BusyWithOtherWork = " cores busy with other work";

// False where the load was not measured (NaN).
inline bool BesideBusyNeighbours(double othersLoad)
{
    return othersLoad > BusyLoad;
}
