/*
 * Maps report formats to their names and back, and file names to formats, by searching two fixed
 * tables in order. An unknown name or extension gives nullopt, leaving the choice of a default to
 * the caller.
 */
#include "ReportFormat.h"

#include <array>
#include <string>
#include <utility>

namespace {

struct Named {
    ReportFormat format;
    std::string_view name;
};
constexpr std::array<Named, 4> Formats{
    {{ReportFormat::Table, "table"}, {ReportFormat::Json, "json"}, {ReportFormat::Csv, "csv"}, {ReportFormat::Html, "html"}}};
constexpr std::array<std::pair<std::string_view, ReportFormat>, 5> Extensions{{{".json", ReportFormat::Json},
                                                                               {".csv", ReportFormat::Csv},
                                                                               {".html", ReportFormat::Html},
                                                                               {".htm", ReportFormat::Html},
                                                                               {".txt", ReportFormat::Table}}};

} // namespace

// The match is exact, case included: "json" is known, "JSON" is not.
std::optional<ReportFormat> ParseReportFormat(std::string_view name)
{
    for (const Named& known : Formats)
        if (known.name == name)
            return known.format;
    return std::nullopt;
}

// The view points at a string literal, so it stays valid for the whole run; a value outside the
// table gives an empty one.
std::string_view ReportFormatName(ReportFormat format)
{
    for (const Named& known : Formats)
        if (known.format == format)
            return known.name;
    return {};
}

std::optional<ReportFormat> ReportFormatOfFile(std::string_view path)
{
    // REPORT.HTML is a page as report.html is.
    std::string name(path.substr(path.find_last_of('/') + 1));
    for (char& c : name)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    // The name must be longer than the extension, so a file called just ".json" has no format,
    // while "a.json" is Json.
    for (const auto& [extension, format] : Extensions)
        if (name.size() > extension.size() && name.ends_with(extension))
            return format;
    return std::nullopt;
}
