/*
 * Checks a speed-up against the allowed cores and words the reason when it is higher; an equal
 * figure passes, so 4.0 on 4 cores is kept.
 */
#include "ImpossibleSpeedup.h"

#include "NumberText.h"

std::optional<std::string> ImpossibleSpeedup(double speedup, int coresAllowed)
{
    if (speedup <= coresAllowed)
        return std::nullopt;
    return "the machine was busy: a speed-up of " + NumberText::Fixed(speedup, 2) + " is more than "
           + std::to_string(coresAllowed) + (coresAllowed == 1 ? " core" : " cores")
           + " can give, so the lone worker and the run met different loads; this measurement is left out";
}
