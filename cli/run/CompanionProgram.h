#pragma once

#include <string>

// Where the programs that zenthoral-bench starts are: beside it in the build and in bin/, or in the
// package's libexec/zenthoral/; empty when none is found.
std::string CompanionProgram(const std::string& name);
