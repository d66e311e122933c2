/*
 * Converts between processor lists and CPU sets. Parse takes items in any order, even overlapping,
 * while Format writes ascending runs, so "3,1,2" parsed and formatted becomes "1-3".
 */
#include "CpuList.h"

#include <charconv>
#include <sstream>

namespace CpuList {

std::optional<cpu_set_t> Parse(const std::string& list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        const std::size_t dash = item.find('-');
        const std::string firstText = item.substr(0, dash);
        const std::string lastText = dash == std::string::npos ? firstText : item.substr(dash + 1);
        int first = -1;
        int last = -1;
        const auto readNumber = [](const std::string& text, int& value) {
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            return error == std::errc() && end == text.data() + text.size() && !text.empty();
        };
        // One bad item refuses the whole list: "2-" lacks a number, "5-3" runs backwards, and a
        // last of CPU_SETSIZE or more would not fit the set.
        if (!readNumber(firstText, first) || !readNumber(lastText, last) || first < 0 || last < first || last >= CPU_SETSIZE)
            return std::nullopt;
        for (int cpu = first; cpu <= last; ++cpu)
            CPU_SET(cpu, &set);
    }
    // An empty list has no items and is refused here.
    if (CPU_COUNT(&set) == 0)
        return std::nullopt;
    return set;
}

std::string Format(const cpu_set_t& set)
{
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        if (!list.empty())
            list += ',';
        list += std::to_string(cpu);
        if (last > cpu)
            list += '-' + std::to_string(last);
        // The loop's own step then lands on last + 1, already known not to be in the set.
        cpu = last;
    }
    return list;
}

} // namespace CpuList
