#pragma once

#include <optional>
#include <string>

// Workers on C cores can do at most C times the work of one thread alone. A speed-up above that means
// the lone worker it is measured against was slowed by something else on those cores more than the
// run was: a busy neighbour takes a larger share from one thread than from many, the more so as the
// workers run at a lower priority than it. Such a figure says nothing about the program.
// Returns why the measurement is left out, or nothing when the speed-up can be.
std::optional<std::string> ImpossibleSpeedup(double speedup, int coresAllowed);
