// No memory left for a worker: the whole program ends through its last-resort report, also when the
// worker can get no memory at all, not even for the report.

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TestNoMemory : public QObject {
    Q_OBJECT

private slots:
    void noMemoryLeftForAWorkerEndsTheProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("everyRequestRefused");
        QTest::newRow("the result text's request refused") << "first" << false;
        QTest::newRow("every request of the workers refused") << "every" << true;
    }

    void noMemoryLeftForAWorkerEndsTheProgram()
    {
        QFETCH(QString, mode);
        QFETCH(bool, everyRequestRefused);
        QProcess program;
        program.start(NOMEM_APP, {mode});
        // Four benchmark loops and a message box; many times slower under the sanitizers.
        if (!program.waitForFinished(240'000)) {
            program.kill();
            program.waitForFinished();
            QFAIL("the program did not end");
        }
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(!out.contains("NO FAILURE"), "the refused request hit no worker");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);

        // The report could still be made: on standard error, and in a task-modal box of the same text
        // that carries the program's icon.
        const QRegularExpressionMatch report
            = QRegularExpression("Exception std::bad_alloc in module nomem_app at 0x[0-9a-f]+\\.\\nstd::bad_alloc\\.\\n")
                  .match(err);
        QVERIFY2(report.hasMatch(), qPrintable(err));
        const QString box = "BOX Application Error|" + report.captured().trimmed() + "|modal=2|icon=32x32";
        QVERIFY2(out.contains(box), qPrintable(out));

        // The first refused request was the result text's; where every request was refused, the
        // workers asked again, for the error itself at least, and got nothing either.
        const QRegularExpression::PatternOption lines = QRegularExpression::MultilineOption;
        const QRegularExpressionMatch probe = QRegularExpression("^PROBE (\\d+)$", lines).match(out);
        const QRegularExpressionMatch failed = QRegularExpression("^FAILED (\\d+)$", lines).match(out);
        const QRegularExpressionMatch refused = QRegularExpression("^REFUSED (\\d+)$", lines).match(out);
        QVERIFY2(probe.hasMatch() && failed.hasMatch() && refused.hasMatch(), qPrintable(out));
        QVERIFY(probe.captured(1).toULongLong() > 0);
        QCOMPARE(failed.captured(1), probe.captured(1));
        if (everyRequestRefused)
            QVERIFY2(refused.captured(1).toULongLong() > 1, qPrintable(out));
        else
            QCOMPARE(refused.captured(1), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestNoMemory)

#include "tst_nomemory.moc"
