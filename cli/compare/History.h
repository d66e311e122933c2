#pragma once

#include "cli/compare/Comparison.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// A machine's runs in time: ordered by the instant each ran, whatever the time zone it was saved in, and
// what changed between one run and the next.

// The report's date as an instant. Google Benchmark writes the local time with its offset
// ("2026-12-19T13:04:05+09:00"); a date without an offset could be any zone's, and gives none.
std::optional<QDateTime> RunInstant(const RunReport& report);

// A run to be placed in a history: its file, and the instant it ran, from its date or, where the date has
// no offset, from the file's time.
struct DatedRun {
    QString file;
    QDateTime instant; // in UTC
    bool fromFileTime = false;
};
DatedRun Dated(const RunReport& report, const QString& file);

// Oldest first; runs of one instant in the order of their file names, which are made of the date.
void OrderByInstant(std::vector<DatedRun>& runs);

// What changed from the run before: the program's version, the kernel, the processor.
struct RunChange {
    std::size_t run = 0; // the index of the later run
    QString what; // "kernel Linux 6.1.0 -> Linux 6.2.0"
};
std::vector<RunChange> Changes(const std::vector<ComparedRun>& runs);

// A history names its runs by their place in it, oldest first ("run 17"), in its tables, charts and text
// alike: the saved files' names are the times they were saved, which differ from when each ran.
void NameByOrder(std::vector<ComparedRun>& runs);
