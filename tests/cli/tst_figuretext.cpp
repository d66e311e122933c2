// Figures as a person reads them: a small figure keeps its significant digits, a median and its quartiles
// share their decimals, halves round up as they always did, and a ratio over a floor too small to mean
// anything is said to be so, not shown as a finding.

#include "cli/report/NumberText.h"
#include "cli/report/RunReport.h"
#include "cli/writers/ReportTable.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

class FigureTextTest : public QObject {
    Q_OBJECT

private slots:
    void keepsSignificantDigits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("lag p50 of 4.6 us, in ms") << 0.0046 << 2 << "0.0046";
        QTest::newRow("lag p50 of 14.6 us") << 0.0146 << 2 << "0.015";
        QTest::newRow("rounding up a place") << 0.0996 << 2 << "0.10";
        QTest::newRow("below zero") << -0.0046 << 2 << "-0.0046";
        QTest::newRow("two digits already") << 0.59 << 2 << "0.59";
        QTest::newRow("a figure above 1 keeps its decimals") << 22.0 << 2 << "22.00";
        QTest::newRow("a count stays whole") << 4.0 << 0 << "4";
        QTest::newRow("a half rounds up") << 300.5 << 0 << "301";
        QTest::newRow("zero") << 0.0 << 2 << "0.00";
        QTest::newRow("below a nanosecond") << 1e-9 << 2 << "0.000000";
    }

    void keepsSignificantDigits()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(NumberText::Figure(value, decimals)), text);
    }

    void spreadSharesDecimals_data()
    {
        QTest::addColumn<double>("median");
        QTest::addColumn<double>("q1");
        QTest::addColumn<double>("q3");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("small lag") << 0.0046 << 0.0042 << 0.0051 << 2 << "0.0046 [0.0042, 0.0051]";
        QTest::newRow("the first quartile smaller") << 0.0146 << 0.0046 << 0.016 << 2 << "0.0146 [0.0046, 0.0160]";
        QTest::newRow("as before for larger figures") << 70.3 << 69.7 << 74.8 << 1 << "70.3 [69.7, 74.8]";
        QTest::newRow("counts") << 301.0 << 300.5 << 301.0 << 0 << "301 [301, 301]";
    }

    void spreadSharesDecimals()
    {
        QFETCH(double, median);
        QFETCH(double, q1);
        QFETCH(double, q3);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(NumberText::Spread(median, q1, q3, decimals)), text);
        const RunReport::Figure figure{median, q1, q3};
        QCOMPARE(RunReport::Text(figure, decimals), text);
    }

    // The idle lag of a real run's report with a floor made to order: its ratio over a floor of 4 us is no
    // finding, over one of 50 us it is.
    void floorRatioOnlyOverAFloorThatMeans_data()
    {
        QTest::addColumn<double>("floorP99");
        QTest::addColumn<QString>("shown"); // the idle row's cells after the floor's three
        QTest::newRow("a floor of 4 us") << 0.004 << "not meaningful: floor under 10 \u00b5s  53.0 [53.0, 53.0]";
        QTest::newRow("a floor of 10 us") << 0.01 << "217.6 [217.6, 217.6]  53.0 [53.0, 53.0]";
        QTest::newRow("a floor of 50 us") << 0.05 << "217.6 [217.6, 217.6]  53.0 [53.0, 53.0]";
    }

    void floorRatioOnlyOverAFloorThatMeans()
    {
        QFETCH(double, floorP99);
        QFETCH(QString, shown);
        QFile file(QStringLiteral(ZENTHORAL_FIXTURES "/good.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (QString& line : lines)
            if (line.contains(QLatin1String("\"Lag/Idle/process_time/manual_time\", \"run_type\": \"iteration\"")))
                line.replace(QLatin1String("\"others_load\": 0.1, "),
                             QStringLiteral("\"others_load\": 0.1, \"floor_p50_ms\": 0.003, \"floor_p99_ms\": %1, "
                                            "\"floor_max_ms\": 0.02, \"p99_vs_floor\": 217.6, \"max_vs_floor\": 53.0, "
                                            "\"floor_others_load\": 0.1, ")
                                 .arg(floorP99));
        QString error;
        const auto report = RunReport::Parse(lines.join(QLatin1Char('\n')).toUtf8(), &error);
        QVERIFY2(report, qPrintable(error));
        const QString table = QString::fromStdString(ReportTable(*report, 400));
        // The floor's row of the idle load: the floor's own three figures, then the two ratios.
        static const QRegularExpression idle(
            QStringLiteral("\\n  idle +0.0030 \\[[^]]*\\] +\\S+ \\[[^]]*\\] +\\S+ \\[[^]]*\\]  +(.*)  +\\S+ \\[[^]]*\\]\\n"));
        const auto match = idle.match(table);
        QVERIFY2(match.hasMatch(), qPrintable(table));
        QCOMPARE(match.captured(1).trimmed(), shown);
    }
};

QTEST_GUILESS_MAIN(FigureTextTest)
#include "tst_figuretext.moc"
