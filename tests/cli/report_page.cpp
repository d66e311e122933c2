// The report page of a JSON report read from a file, as --format=html makes it at the end of a run, by the
// same road (writers/ReportRender.h): so that the page's tests can read pages of reports made to order (an
// earlier version's, a busy machine's). With --table, the text table of the same report instead.

#include "cli/report/ReportFile.h"
#include "cli/writers/Outputs.h"
#include "cli/writers/ReportRender.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    const bool table = argc == 3 && std::string_view(argv[1]) == "--table";
    if (argc != 2 && !table) {
        std::fputs("usage: report_page [--table] REPORT.json > PAGE.html\n", stderr);
        return 2;
    }
    // Qt Charts draws the charts: an application object, and no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[argc - 1]);
    QString error; // names the file
    const auto json = ReadReportFile(file, ReportSource::Named, &error);
    const auto page = json ? RenderReport(*json, table ? ReportFormat::Table : ReportFormat::Html, &error) : std::nullopt;
    if (!page) {
        std::fprintf(stderr, "report_page: %s%s\n", json ? qPrintable(file + QStringLiteral(": ")) : "", qPrintable(error));
        return 1;
    }
    const auto failed = Outputs::WriteStandardOutput(*page);
    if (failed)
        std::fprintf(stderr, "report_page: %s\n", qPrintable(*failed));
    return failed ? 1 : 0;
}
