#pragma once

#include "cli/report/ReportFormat.h"
#include "cli/writers/TextWidth.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The one road from a measurement to every output: the JSON, Google Benchmark's format as a run writes
// it or as a report was saved, is read into the model, and each format is rendered from that model. The
// JSON output is the very text that was read, so that compare.py and this program's compare read what the
// run measured. A run and a saved report take this same road. The page's charts need the application
// object. The table's lines are at most textWidth columns. nullopt, with the reason in error, where the
// JSON does not read as a report.
std::optional<QByteArray> RenderReport(const QByteArray& json, ReportFormat format, QString* error,
                                       std::size_t textWidth = TextWidth());
