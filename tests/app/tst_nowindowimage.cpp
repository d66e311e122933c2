// With no memory for the window's image, the toolkit gives the widgets nothing to paint on. The real
// program then stays unpainted but runs: a press still fills the boxes, with the focus in the memo and
// in a box, whose carets are where the toolkit would crash, and a close ends it with exit code 0.

#include "ProbedProgram.h"
#include "RunBound.h"

#include <QTest>

class TestNoWindowImage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RunBoundMs(0); } // the loop it is measured by runs now, alone

    void aWindowWithoutAnImageStillRuns()
    {
        QProcessEnvironment probe;
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_RUN"), QStringLiteral("1"));
        probe.insert(QStringLiteral("ZENTHORAL_PROBE_NO_WINDOW_IMAGE"), QStringLiteral("1"));
        const ProbedRun run = RunProbed(QProcessEnvironment::systemEnvironment(), probe, {}, RunBoundMs(4));
        QVERIFY2(run.finished && run.status == QProcess::NormalExit && run.exitCode == 0, qPrintable(run.Describe()));
        QVERIFY2(run.log.filter(QStringLiteral("RESULT ")).size() == 1, qPrintable(run.Describe()));
    }
};

QTEST_GUILESS_MAIN(TestNoWindowImage)

#include "tst_nowindowimage.moc"
