// The report page of a JSON report read from a file, as --format=html makes it at the end of a run: so
// that the page's tests can read pages of reports made to order (an earlier version's, a busy machine's).

#include "cli/ReportPage.h"
#include "cli/RunReport.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: report_page REPORT.json > PAGE.html\n", stderr);
        return 2;
    }
    // Qt Charts draws the charts: an application object, and no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "report_page: cannot read %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 2;
    }
    QString error;
    const auto report = RunReport::Parse(file.readAll(), &error);
    if (!report) {
        std::fprintf(stderr, "report_page: %s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    const QByteArray page = ReportPage(*report).toUtf8();
    return std::fwrite(page.constData(), 1, std::size_t(page.size()), stdout) == std::size_t(page.size())
                   && std::fflush(stdout) == 0
               ? 0
               : 1;
}
