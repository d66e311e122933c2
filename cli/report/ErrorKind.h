#pragma once

#include <string_view>

// What an error of a measurement is, as the run that met it names it in its report (the entry's
// "error_kind", beside Google Benchmark's error_message), so that a reader never guesses from the words:
//   wrong_sum    a worker showed another sum than the one it must
//   program      the program failed: it crashed, hung, or did not end as it must
//   measurement  the measurement could not be taken: a probe or helper program missing or not startable,
//                a thread of the measuring code refused; no failure of the program or of its sums
// A report of an earlier version names no kind: its errors read as the program's, as they did then.
enum class ErrorKind { Unnamed, WrongSum, Program, Measurement };

namespace ErrorKindField {
inline constexpr const char* Name = "error_kind";
inline constexpr const char* WrongSum = "wrong_sum";
inline constexpr const char* Program = "program";
inline constexpr const char* Measurement = "measurement";
} // namespace ErrorKindField

// The kind's word in the report; empty for Unnamed, which the report does not write.
inline const char* ErrorKindWord(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::WrongSum:
        return ErrorKindField::WrongSum;
    case ErrorKind::Program:
        return ErrorKindField::Program;
    case ErrorKind::Measurement:
        return ErrorKindField::Measurement;
    case ErrorKind::Unnamed:
        break;
    }
    return "";
}

// The kind a word names; Unnamed for none and for a word of a later version, which reads as today.
inline ErrorKind ErrorKindOf(std::string_view word)
{
    for (const ErrorKind kind : {ErrorKind::WrongSum, ErrorKind::Program, ErrorKind::Measurement})
        if (word == ErrorKindWord(kind))
            return kind;
    return ErrorKind::Unnamed;
}
