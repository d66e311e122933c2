#pragma once

#include <optional>
#include <sched.h>
#include <string>

// Lists of processors as taskset(1) and /sys write them: "0-3,8,10-11".
namespace CpuList {

std::optional<cpu_set_t> Parse(const std::string& list);
std::string Format(const cpu_set_t& set);

} // namespace CpuList
