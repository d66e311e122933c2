#pragma once

#include "cli/report/RunReport.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A report as compare and the history read it from a file that anyone may have put there: only a
// regular file (a link to one is followed), read up to a bound no report comes near, so that a device
// such as /dev/zero, a FIFO or a huge file ends the read at once instead of filling memory or waiting.
inline constexpr qint64 LargestReportFile = qint64(64) << 20; // a report is a few kilobytes

// The file's bytes; nullopt with a message that names the file in error.
std::optional<QByteArray> ReadReportFile(const QString& file, QString* error);

// The file read and parsed; nullopt with a message that names the file in error.
std::optional<RunReport> LoadReportFile(const QString& file, QString* error);
