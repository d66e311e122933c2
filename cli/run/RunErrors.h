#pragma once

#include "cli/report/ErrorKind.h"

#include <list>
#include <string>
#include <vector>

// The errors of a run, such as a wrong sum, each with its kind. Google Benchmark keeps only a pointer to
// an error's text until it reports it, so the texts live here, where nothing moves them, until the
// program ends; the report's writer finds each entry's kind here by its text (StrictJsonReporter.h).
class RunErrors {
public:
    struct Error {
        std::string message;
        ErrorKind kind = ErrorKind::Unnamed;
        bool said = true; // on standard error; one that only repeats another's cause is not said again
    };

    const char* Add(std::string message, ErrorKind kind)
    {
        return errors_.emplace_back(Error{std::move(message), kind, true}).message.c_str();
    }
    // An error the report holds that standard error need not say: its cause was said already.
    const char* AddUnsaid(std::string message, ErrorKind kind)
    {
        return errors_.emplace_back(Error{std::move(message), kind, false}).message.c_str();
    }
    bool Empty() const { return errors_.empty(); }
    // The kind of the latest error with this text; Unnamed for a text that is none of them.
    ErrorKind KindOf(const std::string& message) const
    {
        for (auto error = errors_.rbegin(); error != errors_.rend(); ++error)
            if (error->message == message)
                return error->kind;
        return ErrorKind::Unnamed;
    }
    // As standard error says them: an error of the measurement as such, never as the program's.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const Error& error : errors_)
            if (error.said)
                lines.push_back((error.kind == ErrorKind::Measurement ? "not measured: " : "") + error.message);
        return lines;
    }

private:
    std::list<Error> errors_;
};
