#pragma once

#include "cli/report/RunReport.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A report as compare and the history read it from a file that anyone may have put there: read up to a
// bound no report comes near, so that a huge file ends the read at once instead of filling memory. A device
// such as /dev/zero or a folder is never a report. A FIFO or pipe named on the command line (as the shell's
// <(...) gives one) is read as it comes; one found in a folder is refused, since nothing may ever write it.
inline constexpr qint64 LargestReportFile = qint64(64) << 20; // a report is a few kilobytes

enum class ReportSource { Named, InFolder };

// The file's bytes; nullopt with a message that names the file in error.
std::optional<QByteArray> ReadReportFile(const QString& file, ReportSource source, QString* error);

// The file read and parsed; nullopt with a message that names the file in error, and in cannotRead
// (where given) whether it could not be read at all rather than held no report.
std::optional<RunReport> LoadReportFile(const QString& file, ReportSource source, QString* error, bool* cannotRead = nullptr);
