#pragma once

#include <list>
#include <string>

// The errors of a run, such as a wrong sum. Google Benchmark keeps only a pointer to an error's text
// until it reports it, so the texts live here, where nothing moves them, until the program ends.
class RunErrors {
public:
    const char* Add(std::string message) { return messages_.emplace_back(std::move(message)).c_str(); }
    bool Empty() const { return messages_.empty(); }
    const std::list<std::string>& All() const { return messages_; }

private:
    std::list<std::string> messages_;
};
