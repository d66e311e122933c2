#pragma once

#include "cli/compare/Comparison.h"
#include "cli/compare/FailedHosts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

// The forms a comparison takes: the text table a person reads, JSON a script reads, Markdown for a pull
// request, or an HTML page with charts.
enum class CompareFormat { Table, Json, Markdown, Html };

std::optional<CompareFormat> ParseCompareFormat(const QString& name);
// "table", "json", "markdown", "html": as the command line names it.
QString CompareFormatName(CompareFormat format);
// The format a file's extension names (.txt, .json, .md or .markdown, .html or .htm); none for any other.
std::optional<CompareFormat> CompareFormatOfFile(const QString& path);

// What a comparison shows besides its runs.
struct CompareExtras {
    RowOrder order = RowOrder::Ranked;
    std::vector<FailedHost> failed;
    QStringList skipped; // saved files a history left out
    QString reference; // why the first run is the one the others are compared with
};

// The comparison of the runs (after CompareRuns) in one format, each beginning with its verdict. The
// page's charts need the application object.
QByteArray RenderComparison(CompareFormat format, const std::vector<ComparedRun>& runs, const CompareExtras& extras);
