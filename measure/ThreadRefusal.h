#pragma once

#include <string>
#include <system_error>

// Why the system refuses threads, for a measurement that could not start all its workers: the error,
// and the limit in force that explains it (the address-space limit, the control group's or the user's
// thread limit), where one is set.
std::string DescribeThreadRefusal(std::error_code error);
