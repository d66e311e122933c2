// The report page of a JSON report read from a file, as --format=html makes it at the end of a run: so
// that the page's tests can read pages of reports made to order (an earlier version's, a busy machine's).
// With --table, the text table of the same report instead.

#include "cli/compare/Comparison.h"
#include "cli/writers/ReportPage.h"
#include "cli/writers/ReportTable.h"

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
    QString error; // names the file
    const auto runs = LoadRuns({QString::fromLocal8Bit(argv[argc - 1])}, &error);
    if (!runs) {
        std::fprintf(stderr, "report_page: %s\n", qPrintable(error));
        return 1;
    }
    const QByteArray page = table ? QByteArray::fromStdString(ReportTable(runs->front().report))
                                  : ReportPage(runs->front().report).toUtf8();
    return std::fwrite(page.constData(), 1, std::size_t(page.size()), stdout) == std::size_t(page.size())
                   && std::fflush(stdout) == 0
               ? 0
               : 1;
}
